# Writes the renderer's GLSL module into a C++ source as one raw string, so
# the program carries its shaders with it.
file(READ "${INPUT}" source)
file(WRITE "${OUTPUT}.tmp"
     "namespace kr::render {\nextern const char* const kRendererShaderGlsl;\n"
     "const char* const kRendererShaderGlsl = R\"KRGLSL(${source})KRGLSL\";\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)

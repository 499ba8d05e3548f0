# Writes a GLSL module into a C++ source as one raw string, so the program
# carries its shaders with it. SYMBOL names the string (the renderer's module
# when not given).
if(NOT SYMBOL)
    set(SYMBOL kRendererShaderGlsl)
endif()
file(READ "${INPUT}" source)
file(WRITE "${OUTPUT}.tmp"
     "namespace kr::render {\nextern const char* const ${SYMBOL};\n"
     "const char* const ${SYMBOL} = R\"KRGLSL(${source})KRGLSL\";\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)

# Writes one TrueType face into a C++ source as a byte array, so the program
# carries its lettering with it and never looks for fonts on the machine it
# runs on.
# Run as: cmake -DINPUT=<face.ttf> -DOUTPUT=<out.cpp> -DSYMBOL=<name> -P embed_font.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE "${OUTPUT}.tmp"
     "#include <cstddef>\n#include <cstdint>\n"
     "namespace kr::render {\n"
     "extern const std::uint8_t ${SYMBOL}[];\nextern const std::size_t ${SYMBOL}_size;\n"
     "alignas(4) const std::uint8_t ${SYMBOL}[] = {${body}};\n"
     "const std::size_t ${SYMBOL}_size = ${size};\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)

// The one definition of the PNG decoder that the content tests read pictures
// with.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

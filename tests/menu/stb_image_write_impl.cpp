// The one copy of stb_image_write the menu tests write their pictures with.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

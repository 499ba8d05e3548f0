// The one copy of stb_image_write the render tests write their fixtures with.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

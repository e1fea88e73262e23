/* The one translation unit that carries stb_image: only its PNG reader, used for headers. */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image.h>

/* stbi_info for PNG alone: stbi_info itself ends every failure on "unknown image type",
   these keep the PNG reader's own reason for stbi_failure_reason, and give the size the
   header stated even when the reader refused it as too large. */
static int pngInfo(stbi__context* s, int* x, int* y, int* comp) {
    s->img_x = s->img_y = 0;
    const int ok = stbi__png_info(s, x, y, comp);
    if (!ok) {
        *x = (int)(s->img_x > 0x7fffffffu ? 0x7fffffffu : s->img_x);
        *y = (int)(s->img_y > 0x7fffffffu ? 0x7fffffffu : s->img_y);
    }
    return ok;
}

int engine_png_info_from_memory(const stbi_uc* buffer, int len, int* x, int* y, int* comp) {
    stbi__context s;
    stbi__start_mem(&s, buffer, len);
    return pngInfo(&s, x, y, comp);
}

int engine_png_info_from_callbacks(const stbi_io_callbacks* io, void* user, int* x, int* y, int* comp) {
    stbi__context s;
    stbi__start_callbacks(&s, (stbi_io_callbacks*)io, user);
    return pngInfo(&s, x, y, comp);
}

/* The libvips peer of the batch benchmark, as a program over a batch would use libvips: one
 * process that opens each file with sequential access, crops it and saves it as JPEG at quality
 * 75 under its own name in the output folder.
 * Usage: vips_batch LEFT TOP WIDTH HEIGHT OUTDIR FILE... */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vips/vips.h>

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0])) vips_error_exit(NULL);
  if (argc < 7) {
    fprintf(stderr, "usage: vips_batch LEFT TOP WIDTH HEIGHT OUTDIR FILE...\n");
    return 2;
  }
  int left = atoi(argv[1]), top = atoi(argv[2]), width = atoi(argv[3]), height = atoi(argv[4]);
  const char* outdir = argv[5];
  for (int i = 6; i < argc; ++i) {
    VipsImage* in = vips_image_new_from_file(argv[i], "access", VIPS_ACCESS_SEQUENTIAL, NULL);
    if (!in) vips_error_exit(NULL);
    VipsImage* out = NULL;
    if (vips_crop(in, &out, left, top, width, height, NULL)) vips_error_exit(NULL);
    const char* name = strrchr(argv[i], '/');
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", outdir, name ? name + 1 : argv[i]);
    if (vips_jpegsave(out, path, "Q", 75, NULL)) vips_error_exit(NULL);
    g_object_unref(out);
    g_object_unref(in);
  }
  vips_shutdown();
  return 0;
}

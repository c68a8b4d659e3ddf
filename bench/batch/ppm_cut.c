/* The exact crop between djpeg and cjpeg in the batch benchmark's pipeline peer: a binary PPM
 * from standard input, the rectangle LEFT TOP WIDTH HEIGHT of it to standard output. As small as
 * the two tools it sits between, so the pipeline pays for no start-up of ours.
 * Usage: djpeg in.jpg | ppm_cut LEFT TOP WIDTH HEIGHT | cjpeg -quality 75 > out.jpg */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  long x = atol(argv[1]), y = atol(argv[2]), w = atol(argv[3]), h = atol(argv[4]);
  long W = 0, H = 0, max = 0;
  if (scanf("P6 %ld %ld %ld", &W, &H, &max) != 3 || getchar() == EOF || max != 255 || x < 0 ||
      y < 0 || w <= 0 || h <= 0 || x + w > W || y + h > H)
    return 2;
  unsigned char* row = malloc((size_t)W * 3);
  if (!row) return 3;
  printf("P6\n%ld %ld\n255\n", w, h);
  for (long r = 0; r < y + h; ++r) {
    if (fread(row, 1, (size_t)W * 3, stdin) != (size_t)W * 3) return 3;
    if (r >= y) fwrite(row + x * 3, 1, (size_t)w * 3, stdout);
  }
  free(row);
  return fflush(stdout) == 0 ? 0 : 4;
}

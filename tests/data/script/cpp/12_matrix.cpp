// Matrix product, Pascal's triangle and a prime sieve over arrays, with #define constants.
#define N 4
#define LIMIT 60
int a[N][N];
int b[N][N];
int c[N][N];
int row[12];
// One extra element makes LIMIT itself a valid index.
int flags[LIMIT + 1];
int i, j, k, s;
String line;
{
  for (i = 0; i < N; i++)
    for (j = 0; j < N; j++) {
      a[i][j] = i + j;
      b[i][j] = i - j;
    }
  for (i = 0; i < N; i++) {
    line = "";
    for (j = 0; j < N; j++) {
      s = 0;
      // For row 0 the sums are 14 8 2 -4.
      for (k = 0; k < N; k++) s += a[i][k] * b[k][j];
      c[i][j] = s;
      line = line + IntToStr(s) + " ";
    }
    WriteLn(line);
  }
  for (i = 0; i < 12; i++) row[i] = 0;
  row[0] = 1;
  // Each pass turns one row of the triangle into the next in place. Going right to left keeps
  // row[j - 1] at its old value until it has been added.
  for (i = 1; i <= 10; i++)
    for (j = i; j >= 1; j--) row[j] = row[j] + row[j - 1];
  line = "";
  for (i = 0; i <= 10; i++) line = line + IntToStr(row[i]) + " ";
  WriteLn(line);
  for (i = 0; i <= LIMIT; i++) flags[i] = 1;
  // Smaller multiples of i were struck out by smaller primes, so marking starts at i * i. The last
  // i tried is 7, as 8 * 8 exceeds 60.
  for (i = 2; i * i <= LIMIT; i++)
    if (flags[i] == 1)
      for (j = i * i; j <= LIMIT; j += i) flags[j] = 0;
  line = "";
  for (i = 2; i <= LIMIT; i++)
    if (flags[i] == 1) line = line + IntToStr(i) + " ";
  WriteLn(line);
}

// Argument reduction for sin and cos: x = n * pi/2 + (y[0] + y[1]), fdlibm 5.3's e_rem_pio2
// for moderate |x| and its k_rem_pio2 multi-precision reduction against 2/pi for large |x|.
#include "fdlibm_words.h"
#include "kmath.h"
#include "sin_cos.h"

namespace kmath::detail {

namespace {

// 2/pi in 24-bit chunks, 1584 bits after the binary point.
constexpr int32_t two_over_pi[] = {
    0xA2F983, 0x6E4E44, 0x1529FC, 0x2757D1, 0xF534DD, 0xC0DB62, 0x95993C, 0x439041, 0xFE5163,
    0xABDEBB, 0xC561B7, 0x246E3A, 0x424DD2, 0xE00649, 0x2EEA09, 0xD1921C, 0xFE1DEB, 0x1CB129,
    0xA73EE8, 0x8235F5, 0x2EBB44, 0x84E99C, 0x7026B4, 0x5F7E41, 0x3991D6, 0x398353, 0x39F49C,
    0x845F8B, 0xBDF928, 0x3B1FF8, 0x97FFDE, 0x05980F, 0xEF2F11, 0x8B5A0A, 0x6D1F6D, 0x367ECF,
    0x27CB09, 0xB74F46, 0x3F669E, 0x5FEA2D, 0x7527BA, 0xC7EBE5, 0xF17B3D, 0x0739F7, 0x8A5292,
    0xEA6BFB, 0x5FB11F, 0x8D5D08, 0x560330, 0x46FC7B, 0x6BABF0, 0xCFBC20, 0x9AF436, 0x1DA9E3,
    0x91615E, 0xE61B08, 0x659985, 0x5F14A0, 0x68408D, 0xFFD880, 0x4D7327, 0x310606, 0x1556CA,
    0x73A8C9, 0x60E27B, 0xC08C6B,
};

constexpr double zero = 0.0;
constexpr double one = 1.0;
constexpr double two24 = 1.67772160000000000000e+07;   // 0x41700000 00000000
constexpr double twon24 = 5.96046447753906250000e-08;  // 0x3E700000 00000000

// pi/2 in 24-bit pieces for the multi-precision product.
constexpr double PIo2[] = {
    1.57079625129699707031e+00,  // 0x3FF921FB 40000000
    7.54978941586159635335e-08,  // 0x3E74442D 00000000
    5.39030252995776476554e-15,  // 0x3CF84698 80000000
    3.28200341580791294123e-22,  // 0x3B78CC51 60000000
    1.27065575308067607349e-29,  // 0x39F01B83 80000000
    1.22933308981111328932e-36,  // 0x387A2520 40000000
    2.73370053816464559624e-44,  // 0x36E38222 80000000
    2.16741683877804819444e-51,  // 0x3569F31D 00000000
};

// k_rem_pio2 with two doubles of result (fdlibm's precision 2, jk = 4).
int kernelRemPio2(const double* x, double* y, int e0, int nx) {
  constexpr int jk = 4;
  constexpr int jp = jk;
  const int32_t* ipio2 = two_over_pi;
  int32_t iq[20];
  double f[20], fq[20], q[20];

  const int jx = nx - 1;
  int jv = (e0 - 3) / 24;
  if (jv < 0) jv = 0;
  int q0 = e0 - 24 * (jv + 1);

  int j = jv - jx;
  const int m = jx + jk;
  for (int i = 0; i <= m; i++, j++) f[i] = j < 0 ? zero : static_cast<double>(ipio2[j]);

  for (int i = 0; i <= jk; i++) {
    double fw = 0.0;
    for (j = 0; j <= jx; j++) fw += x[j] * f[jx + i - j];
    q[i] = fw;
  }

  int jz = jk;
  int n = 0;
  int ih = 0;
  double z = 0.0;
  for (;;) {
    // Distill q[] into iq[] in reverse.
    z = q[jz];
    {
      int i = 0;
      for (j = jz; j > 0; i++, j--) {
        const double fw = static_cast<double>(static_cast<int32_t>(twon24 * z));
        iq[i] = static_cast<int32_t>(z - two24 * fw);
        z = q[j - 1] + fw;
      }
    }

    z = scalbn(z, q0);
    z -= 8.0 * kmath::floor(z * 0.125);  // trim off integer >= 8
    n = static_cast<int>(z);
    z -= static_cast<double>(n);
    ih = 0;
    if (q0 > 0) {  // need iq[jz-1] to determine n
      const int32_t i = iq[jz - 1] >> (24 - q0);
      n += i;
      iq[jz - 1] -= i << (24 - q0);
      ih = iq[jz - 1] >> (23 - q0);
    } else if (q0 == 0) {
      ih = iq[jz - 1] >> 23;
    } else if (z >= 0.5) {
      ih = 2;
    }

    if (ih > 0) {  // q > 0.5
      n += 1;
      int carry = 0;
      for (int i = 0; i < jz; i++) {  // compute 1 - q
        j = iq[i];
        if (carry == 0) {
          if (j != 0) {
            carry = 1;
            iq[i] = 0x1000000 - j;
          }
        } else {
          iq[i] = 0xffffff - j;
        }
      }
      if (q0 > 0) {
        switch (q0) {
          case 1: iq[jz - 1] &= 0x7fffff; break;
          case 2: iq[jz - 1] &= 0x3fffff; break;
          default: break;
        }
      }
      if (ih == 2) {
        z = one - z;
        if (carry != 0) z -= scalbn(one, q0);
      }
    }

    // Recompute with more terms of 2/pi when the fraction cancelled to zero.
    if (z == zero) {
      j = 0;
      for (int i = jz - 1; i >= jk; i--) j |= iq[i];
      if (j == 0) {
        int k = 1;
        while (iq[jk - k] == 0) k++;
        for (int i = jz + 1; i <= jz + k; i++) {
          f[jx + i] = static_cast<double>(ipio2[jv + i]);
          double fw = 0.0;
          for (j = 0; j <= jx; j++) fw += x[j] * f[jx + i - j];
          q[i] = fw;
        }
        jz += k;
        continue;
      }
    }
    break;
  }

  // Chop off zero terms.
  if (z == 0.0) {
    jz -= 1;
    q0 -= 24;
    while (iq[jz] == 0) {
      jz--;
      q0 -= 24;
    }
  } else {  // break z into 24-bit pieces if necessary
    z = scalbn(z, -q0);
    if (z >= two24) {
      const double fw = static_cast<double>(static_cast<int32_t>(twon24 * z));
      iq[jz] = static_cast<int32_t>(z - two24 * fw);
      jz += 1;
      q0 += 24;
      iq[jz] = static_cast<int32_t>(fw);
    } else {
      iq[jz] = static_cast<int32_t>(z);
    }
  }

  // Integer chunks to floating point.
  double fw = scalbn(one, q0);
  for (int i = jz; i >= 0; i--) {
    q[i] = fw * static_cast<double>(iq[i]);
    fw *= twon24;
  }

  // PIo2[0 .. jp] * q[jz .. 0].
  for (int i = jz; i >= 0; i--) {
    fw = 0.0;
    for (int k = 0; k <= jp && k <= jz - i; k++) fw += PIo2[k] * q[i + k];
    fq[jz - i] = fw;
  }

  // Compress fq[] into y[].
  fw = 0.0;
  for (int i = jz; i >= 0; i--) fw += fq[i];
  y[0] = ih == 0 ? fw : -fw;
  fw = fq[0] - fw;
  for (int i = 1; i <= jz; i++) fw += fq[i];
  y[1] = ih == 0 ? fw : -fw;
  return n & 7;
}

}  // namespace

int remPio2(double x, double* y) {
  int moderate = 0;
  if (remPio2Moderate(x, y, moderate)) return moderate;
  const int32_t hx = hiWord(x);
  const int32_t ix = hx & 0x7fffffff;
  if (ix >= 0x7ff00000) {  // inf or NaN
    y[0] = y[1] = x - x;
    return 0;
  }
  // z = scalbn(|x|, ilogb(x) - 23), cut into three 24-bit pieces.
  const int e0 = (ix >> 20) - 1046;
  double z = fromWords(static_cast<uint32_t>(ix) - (static_cast<uint32_t>(e0) << 20), loWord(x));
  double tx[3];
  for (int i = 0; i < 2; i++) {
    tx[i] = static_cast<double>(static_cast<int32_t>(z));
    z = (z - tx[i]) * two24;
  }
  tx[2] = z;
  int nx = 3;
  while (tx[nx - 1] == zero) nx--;
  const int n = kernelRemPio2(tx, y, e0, nx);
  if (hx < 0) {
    y[0] = -y[0];
    y[1] = -y[1];
    return -n;
  }
  return n;
}

}  // namespace kmath::detail

#pragma once

// GCC's and Clang's vector extensions, where they map onto IEEE vector arithmetic
// (SSE2 on every x86-64, Advanced SIMD on AArch64). The meters' vector paths use them
// and give the same bits as their scalar paths.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__SSE2__) || defined(__aarch64__))
#define ONDREL_VECTOR_EXTENSIONS 1
#else
#define ONDREL_VECTOR_EXTENSIONS 0
#endif

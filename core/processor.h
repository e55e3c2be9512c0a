// What the processor offers to the kernels built for wider vectors, asked of the C
// library, which learnt it when the program started: asking the processor itself (the
// compiler's cpu checks) runs a constructor at every start, slow where the processor is
// virtual.
#pragma once

// 256-bit vectors of integers and doubles (AVX2), and fused multiply-add (FMA).
bool ProcessorHasAvx2();
bool ProcessorHasFma();

// Built-ins of simulation and multivariate likelihoods: multivariate normal, t,
// matrix-normal, Wishart, inverse Wishart and grid draws; normal posterior draws for
// regressions and systems; multivariate log densities and the cross-moment residual
// functions; and the preparation of state-space and Markov-switching matrices.
#pragma once
#include "eval/builtins.h"

// Draws (each advances the generator and records the log kernel of the draw).
void BuiltinRanMvNormal(const BuiltinRecord&);    // %RANMVNORMAL(F): F z
void BuiltinRanMvT(const BuiltinRecord&);         // %RANMVT(F, nu)
void BuiltinRanMvKron(const BuiltinRecord&);      // %RANMVKRON(F1, F2): F2 Z F1'
void BuiltinRanWishart(const BuiltinRecord&);     // %RANWISHART(n, r)
void BuiltinRanWishartF(const BuiltinRecord&);    // %RANWISHARTF(F, r): F W F'
void BuiltinRanWishartI(const BuiltinRecord&);    // %RANWISHARTI(F, r): its inverse
void BuiltinRanGrid(const BuiltinRecord&);        // %RANGRID(x, f)
void BuiltinRanMvPost(const BuiltinRecord&);      // %RANMVPOST(H1, b1, H2, b2)
void BuiltinRanMvPostCmom(const BuiltinRecord&);  // %RANMVPOSTCMOM(CMOM, h, H0, b0)
void BuiltinRanMvKronCmom(const BuiltinRecord&);  // %RANMVKRONCMOM(CMOM, S, H0, B0)

// Log densities: the missing value wherever a density cannot be evaluated.
void BuiltinLogDensityMv(const BuiltinRecord&);       // %LOGDENSITY(Sigma, u)
void BuiltinLogDensityDiag(const BuiltinRecord&);     // %LOGDENSITYDIAG(v, u)
void BuiltinLogDensityCv(const BuiltinRecord&);       // %LOGDENSITYCV(Sigma, S, T)
void BuiltinLogConcDensity(const BuiltinRecord&);     // %LOGCONCDENSITY(Sigma, T)
void BuiltinLogGedDensity(const BuiltinRecord&);      // %LOGGEDDENSITY(u, c, Sigma)
// The multivariate t log density (Sigma, u, nu) when the first argument is an array.
void LogTDensityOfArrays(const BuiltinRecord&);
void BuiltinRssCmom(const BuiltinRecord&);            // %RSSCMOM(CMOM, beta)
void BuiltinSigmaCmom(const BuiltinRecord&);          // %SIGMACMOM(CMOM, B)

// State-space and Markov-switching preparation.
void BuiltinPsdInit(const BuiltinRecord&);    // %PSDINIT(A, SW)
void BuiltinDlmInit(const BuiltinRecord&);    // %DLMINIT(A, SW, F, Z)
void BuiltinDlmGFromA(const BuiltinRecord&);  // %DLMGFROMA(A)
void BuiltinMspExpand(const BuiltinRecord&);  // %MSPEXPAND(P)

# Reference values of array_poly.vkp and of the smallest roots in the built-in tests
# (run once with Rscript); the roots are put in decreasing order of modulus.
r <- polyroot(c(6,-1,2,-4,1)); print(r[order(-Mod(r))], digits=10); print(min(Mod(r)), digits=17)
print(polyroot(c(-6,11,-6,1)), digits=10)
print(min(Mod(polyroot(c(1,-0.3,-0.4,0.05)))), digits=17)
print(sum(c(2,-3,0.5,1)*1.5^(0:3)))

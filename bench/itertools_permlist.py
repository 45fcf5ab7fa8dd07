"""A benchmark comparison: itertools.permutations, one joined line each."""
import itertools
import math
import sys

n = int(sys.argv[1])
out = sys.stdout
out.write(f"1 {n} {math.factorial(n)} // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n")
out.writelines("0: " + " ".join(p) + " \n" for p in itertools.permutations([str(i) for i in range(n)]))

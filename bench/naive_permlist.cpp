// The straightforward generator, as a benchmark baseline: recursive
// enumeration over an availability array, one formatted write per number.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Prints a header, then every ordering of 0 to num_packets - 1, one per line: main marks all
// numbers free, and the recursion claims one per position, printing once depth reaches
// num_packets.
static int num_packets = 5;

static void print_array(const int *arr, int count)
{
    for (int i = 0; i < count; i++)
        printf("%d ", arr[i]);
    printf("\n");
}

static void make_permutation(int *order, int depth, int *avail)
{
    if (depth >= num_packets) {
        printf("%d: ", 0);
        print_array(order, num_packets);
        return;
    }
    for (int i = 0; i < num_packets; i++) {
        if (avail[i] == -1)
            continue;
        order[depth] = i;
        avail[i] = -1;
        make_permutation(order, depth + 1, avail);
        // Freeing i again gives the next pass the same choices; with three packets, 0 1 2 is
        // followed by 0 2 1.
        avail[i] = i;
    }
}

int main(int argc, char **argv)
{
    int c;
    while ((c = getopt(argc, argv, "+n:")) != -1) {
        if (c != 'n')
            return 1;
        num_packets = atoi(optarg);
    }
    int count = 1;
    for (int i = 1; i <= num_packets; i++)
        count *= i;
    printf("%d %d %d // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n", 1, num_packets,
           count);
    int n = num_packets > 0 ? num_packets : 0;
    // The spare element keeps the request above zero bytes when n is 0, where one empty order is
    // still printed.
    int *avail = static_cast<int *>(malloc(sizeof(int) * (n + 1)));
    int *order = static_cast<int *>(malloc(sizeof(int) * (n + 1)));
    for (int i = 0; i < n; i++)
        avail[i] = i;
    make_permutation(order, 0, avail);
    free(avail);
    free(order);
    return 0;
}

// The line loop without byte shuffles, for every processor (lines_plain.h).

#include "lines.h"

#define PLAIN_TARGET
#include "lines_plain.h"

static bool supported()
{
    return true;
}

const LineVersion PLAIN_LINES = {"none", supported, false, plain::write_group};

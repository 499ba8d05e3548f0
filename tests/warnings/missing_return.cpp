// A planted fault, never part of a target: a function that can reach its end
// without returning its value. The warnings-as-errors build must refuse it.
int sign_of(int v) {
    if (v > 0) {
        return 1;
    }
    if (v < 0) {
        return -1;
    }
}

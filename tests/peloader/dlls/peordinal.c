/* Test library for the PE loader: one export by ordinal only, one by name. */
int triple(int x) { return 3 * x; }
int quadruple(int x) { return 4 * x; }

/* Test library for the PE loader: imports from a library that does not exist. */
__declspec(dllimport) int absentFunction(int x);

__declspec(dllexport) int callsAbsent(int x) { return absentFunction(x); }

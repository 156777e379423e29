// The execution tests' ODBC set-up (ExecuteWindowFixture.h), built into this
// test program too, so the editor's tests make their connected windows the
// same way.
#include "tests/execution/ExecuteTestSupport.cpp"

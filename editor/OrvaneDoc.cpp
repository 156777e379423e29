#include "editor/OrvaneDoc.h"

COrvaneDoc::~COrvaneDoc() = default;

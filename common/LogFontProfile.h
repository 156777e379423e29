// Fonts in the registry: one profile section per font ("Options\Editor\Font",
// "Options\Results\Text\Font", "Options\Results\Grid\Font",
// "Options\Object Explorer\Font"), holding the DWORD values "Height",
// "Weight", "Italic", "Underline", "PitchAndFamily", "CharSet", the text
// "FaceName" and, for a font with extra values (the grid font), "Bold" and
// "Size" (points x 10000). The other fields of the record are neither stored
// nor read.
//
// "Height" decides whether a font is stored at all: readers read it first and
// use their built-in font when it is 0 or missing (ReadStoredLogFont does
// both steps). Through the profile functions: any thread; nothing throws.
#pragma once

#include "platform/ui/LogFont.h"

#include <QString>

// Reads every value but "Height" into the record: missing values give 0,
// "CharSet" 1 and "FaceName" "System"; the byte-sized fields take the low
// byte; the face keeps at most 31 characters. With extra, also "Bold" and
// "Size" into *bold and *size (each skipped when its pointer is null).
void ReadLogFont(const QString& section, LOGFONT* logFont, bool extra, int* bold, int* size);

// Writes "Height", "Weight", "Italic", "Underline", "PitchAndFamily",
// "CharSet", "FaceName" and, with extra, "Bold" and "Size", in this order.
// FALSE when a value could not be saved (the writing stops there).
bool WriteLogFont(const LOGFONT* logFont, const QString& section, bool extra, const int* bold,
                  const int* size);

// The reader's whole step: zeroes the record (and *bold, *size), reads
// "Height" and, when it is not 0, the other values. FALSE when no font is
// stored; the record then stays zeroed.
bool ReadStoredLogFont(const QString& section, LOGFONT* logFont, bool extra, int* bold, int* size);

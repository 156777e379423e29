// The check before every print, print preview and Print Setup: without an
// installed printer the user is told how to get one and nothing is printed.
// UI thread only.
#pragma once

// True when a printer is installed (or jobs go to a file, platform/ui/Print.h);
// otherwise shows why not in a message box with the information icon.
bool CheckPrinterInstalled();

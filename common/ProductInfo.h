// The product's names as every part of the program shows and stores them:
// its title and its registry keys. Constants only; any thread.
#pragma once

// The product title: the profile name and the caption of every message box.
inline constexpr char kProductTitle[] = "Orvane (using ADO) 6.1";
inline constexpr char kCompanyKey[] = "Velkora";
inline constexpr char kProfileKeyPath[] = "Software\\Velkora\\Orvane (using ADO) 6.1";
inline constexpr char kV5ProfileKeyPath[] = "Software\\Velkora\\Orvane (using ADO) 5.0";

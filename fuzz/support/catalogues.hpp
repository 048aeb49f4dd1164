#pragma once
// Catalogue set-up for the fuzz targets that print through the terminal UI.

namespace monitoring::fuzz {

// Both catalogues bound to English, once per process, as at a real start.
void InitCatalogues();

}  // namespace monitoring::fuzz

#pragma once

namespace vesk::app {

// Writes the product banner to standard error.
void PrintBanner();

}  // namespace vesk::app

/*
 * Prints the product's ASCII-art banner to standard error.
 */
#include "app/banner.h"

#include <cstdio>

namespace vesk::app {

void PrintBanner() {
  // The raw literal keeps the art's backslashes and line breaks as written.
  std::fputs(R"(
 __     __        _       ____       _
 \ \   / /__  ___| | __  / ___| __ _| |_ _____      ____ _ _   _
  \ \ / / _ \/ __| |/ / | |  _ / _` | __/ _ \ \ /\ / / _` | | | |
   \ V /  __/\__ \   <  | |_| | (_| | ||  __/\ V  V / (_| | |_| |
    \_/ \___||___/_|\_\  \____|\__,_|\__\___| \_/\_/ \__,_|\__, |
                                                           |___/
)",
             stderr);
}

}  // namespace vesk::app

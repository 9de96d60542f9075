// Boost.JSON compiled once, for the Windows edition, which uses Boost's
// headers only.
#include <boost/json/src.hpp>

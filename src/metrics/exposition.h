// The Prometheus text exposition format (version 0.0.4) of collected
// families, written straight into a string: prometheus-cpp's own serialiser
// goes through an ostream a character at a time, which was most of a scrape.
#pragma once

#include <prometheus/metric_family.h>

#include <string>
#include <vector>

namespace vesk::metrics {

// Appends every family: its HELP and TYPE lines, then one line per sample
// (a histogram's buckets, sum and count), label values escaped.
void AppendExposition(const std::vector<prometheus::MetricFamily>& families, std::string& out);

}  // namespace vesk::metrics

/*
 * Writes collected metric families as Prometheus text. Each family gets its HELP and TYPE lines,
 * then AppendSample writes one line per value: the name plus a suffix, the family's labels plus an
 * optional extra label such as le or quantile, and the value. Counters, gauges and untyped metrics
 * give one line per series. Summaries and histograms give one line per quantile or bucket,
 * followed by _sum and _count.
 */
#include "metrics/exposition.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace vesk::metrics {
namespace {

using prometheus::ClientMetric;
using prometheus::MetricType;

std::string_view TypeName(MetricType t) {
  switch (t) {
    case MetricType::Counter: return "counter";
    case MetricType::Gauge: return "gauge";
    case MetricType::Summary: return "summary";
    case MetricType::Histogram: return "histogram";
    // Untyped falls through to the same text that any value outside the switch gets.
    case MetricType::Untyped: break;
  }
  return "untyped";
}

// HELP text escapes backslash and line break; label values also the quote.
void AppendEscaped(std::string& out, std::string_view text, bool quote) {
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '"' && quote) out += "\\\"";
    else out += c;
  }
}

// Whole numbers as integers, others in the shortest exact form.
void AppendValue(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
  } else if (std::isinf(v)) {
    out += v > 0 ? "+Inf" : "-Inf";
  } else if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0) {  // 2^53
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v)).ptr;
    out.append(buf, end);
  } else {
    char buf[32];  // the shortest form that reads back as the same double
    // 32 bytes exceed the longest shortest-form output of a double, which is 24 characters.
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  }
}

void AppendSample(std::string& out, std::string_view name, std::string_view suffix,
                  const std::vector<ClientMetric::Label>& labels, const char* extra_name, double extra_value,
                  double value) {
  out += name;
  out += suffix;
  // Braces appear only when there is some label; a bare counter line is just the name, a space and
  // the value.
  if (!labels.empty() || extra_name != nullptr) {
    out += '{';
    bool first = true;
    auto label = [&](std::string_view n, auto&& append_value) {
      if (!first) out += ',';
      first = false;
      out += n;
      out += "=\"";
      append_value();
      out += '"';
    };
    for (const ClientMetric::Label& l : labels) label(l.name, [&] { AppendEscaped(out, l.value, true); });
    // The extra label comes last and its value is a number: a bucket bound of 0.25 is written
    // le="0.25", and an infinite one le="+Inf".
    if (extra_name != nullptr) label(extra_name, [&] { AppendValue(out, extra_value); });
    out += '}';
  }
  out += ' ';
  AppendValue(out, value);
  out += '\n';
}

}  // namespace

void AppendExposition(const std::vector<prometheus::MetricFamily>& families, std::string& out) {
  for (const prometheus::MetricFamily& f : families) {
    out += "# HELP ";
    out += f.name;
    out += ' ';
    AppendEscaped(out, f.help, false);
    out += "\n# TYPE ";
    out += f.name;
    out += ' ';
    out += TypeName(f.type);
    out += '\n';
    for (const ClientMetric& m : f.metric) {
      switch (f.type) {
        case MetricType::Counter: AppendSample(out, f.name, "", m.label, nullptr, 0, m.counter.value); break;
        case MetricType::Gauge: AppendSample(out, f.name, "", m.label, nullptr, 0, m.gauge.value); break;
        case MetricType::Untyped: AppendSample(out, f.name, "", m.label, nullptr, 0, m.untyped.value); break;
        case MetricType::Summary:
          // Every quantile line carries the metric's labels plus quantile, while the _sum and
          // _count lines carry no extra label.
          for (const auto& q : m.summary.quantile) AppendSample(out, f.name, "", m.label, "quantile", q.quantile, q.value);
          AppendSample(out, f.name, "_sum", m.label, nullptr, 0, m.summary.sample_sum);
          AppendSample(out, f.name, "_count", m.label, nullptr, 0, static_cast<double>(m.summary.sample_count));
          break;
        case MetricType::Histogram:
          for (const auto& b : m.histogram.bucket) {
            AppendSample(out, f.name, "_bucket", m.label, "le", b.upper_bound, static_cast<double>(b.cumulative_count));
          }
          AppendSample(out, f.name, "_sum", m.label, nullptr, 0, m.histogram.sample_sum);
          AppendSample(out, f.name, "_count", m.label, nullptr, 0, static_cast<double>(m.histogram.sample_count));
          break;
      }
    }
  }
}

}  // namespace vesk::metrics

// Which endpoint made a print history entry, so that a reprint goes back to
// the same endpoint and never lays a receipt out of a delivery note or a PDF
// request. Pure; thread-safe.
#pragma once

#include <string>

#include "shell/print_history.h"

namespace kirna::shell {

enum class ReprintSource {
  bytes,        // no order data (finished printer bytes): nothing to reprint from
  print_raw,    // a sale or an invoice (/print-raw)
  surat_jalan,  // a delivery note (/print-surat-jalan)
  nota_pdf,     // a PDF note (/print-pdf)
  unknown,      // the entry does not show its endpoint beyond doubt
};

// The endpoint behind `item`, told from the type the endpoint gave, the
// type field of the data (what /print-raw would have given) and, where both
// agree on "surat_jalan" or "nota_pdf", from the detail text each endpoint
// writes in its own form.
ReprintSource reprint_source(const HistoryItem& item);

// The path a reprint of `source` posts to ("" for bytes and unknown).
std::string reprint_path(ReprintSource source);

}  // namespace kirna::shell

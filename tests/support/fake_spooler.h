// An in-memory spooler for unit tests: records every call, keeps finished
// documents, and fails a chosen step of a chosen printer with a chosen error.
#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler.h"

namespace kirna::testing {

// One mutex guards the failure table, the finished documents, the call log and the handle count;
// `printers`, `default_name` and `enum_fails` are read without it.
class FakeSpooler : public platform::Spooler {
 public:
  struct Document {
    std::string printer;
    std::string name;
    std::string bytes;
  };
  struct Failure {
    std::string function;  // "OpenPrinter", "StartDocPrinter", ...
    long code;
    std::string message;
  };

  // When this list is empty, open_printer accepts any name.
  std::vector<std::string> printers;  // what enum_printers gives
  std::string default_name;
  bool enum_fails = false;

  // Fails `function` for `printer` (every printer when empty).
  void fail(const std::string& printer, Failure f) {
    // Failures pile up per printer key; the empty key applies to every printer.
    std::lock_guard lock(mutex_);
    failures_[printer].push_back(std::move(f));
  }

  std::vector<Document> documents() const {
    std::lock_guard lock(mutex_);
    return done_;
  }
  // Every call in order, like "OpenPrinter q1", "ClosePrinter q1".
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int open_handles() const {
    std::lock_guard lock(mutex_);
    return open_;
  }

  std::vector<std::string> enum_printers() override {
    // Error code 1722 is thrown before the list is returned.
    if (enum_fails) throw platform::SpoolerError(1722, "EnumPrinters", "The RPC server is unavailable.");
    return printers;
  }
  std::string default_printer() override { return default_name; }

  platform::PrinterHandle open_printer(const std::string& name) override {
    // The step runs first, so a scheduled OpenPrinter failure wins over the unknown-name check
    // below.
    step(name, "OpenPrinter");
    std::lock_guard lock(mutex_);
    // For example, with printers {"q1"}, opening "q2" logs "OpenPrinter q2 failed" and throws
    // 1801, and the handle count is left as it was.
    if (!printers.empty() && std::find(printers.begin(), printers.end(), name) == printers.end()) {
      calls_.push_back("OpenPrinter " + name + " failed");
      throw platform::SpoolerError(1801, "OpenPrinter", "The printer name is invalid.");
    }
    ++open_;
    auto* job = new Job{name, {}, {}, false};
    return platform::PrinterHandle{job};
  }
  void start_doc(platform::PrinterHandle h, const std::string& doc_name) override {
    step(job(h).printer, "StartDocPrinter");
    job(h).doc = doc_name;
    job(h).started = true;
  }
  void start_page(platform::PrinterHandle h) override { step(job(h).printer, "StartPagePrinter"); }
  void write(platform::PrinterHandle h, std::string_view bytes) override {
    step(job(h).printer, "WritePrinter");
    job(h).bytes.append(bytes);
  }
  void end_page(platform::PrinterHandle h) override { step(job(h).printer, "EndPagePrinter"); }
  void end_doc(platform::PrinterHandle h) override {
    step(job(h).printer, "EndDocPrinter");
    std::lock_guard lock(mutex_);
    // A document is kept only once its EndDocPrinter step has succeeded; a failure scheduled there
    // leaves no document.
    done_.push_back({job(h).printer, job(h).doc, job(h).bytes});
    job(h).started = false;
  }
  void close_printer(platform::PrinterHandle h) override {
    step(job(h).printer, "ClosePrinter");
    std::lock_guard lock(mutex_);
    // The count drops and the Job is freed only if the ClosePrinter step does not throw; a failed
    // close keeps the handle counted as open.
    --open_;
    delete static_cast<Job*>(h.impl);
  }

 private:
  struct Job {
    std::string printer;
    std::string doc;
    std::string bytes;
    bool started;
  };
  static Job& job(platform::PrinterHandle h) { return *static_cast<Job*>(h.impl); }

  // The call is logged before any failure is checked; entries for the printer itself are searched
  // before the wildcard, and the first entry with the same function name marks the logged line "
  // failed" and throws.
  void step(const std::string& printer, const std::string& function) {
    std::lock_guard lock(mutex_);
    calls_.push_back(function + " " + printer);
    for (const auto& key : {printer, std::string()}) {
      auto it = failures_.find(key);
      if (it == failures_.end()) continue;
      for (const auto& f : it->second) {
        if (f.function == function) {
          calls_.back() += " failed";
          throw platform::SpoolerError(f.code, f.function, f.message);
        }
      }
    }
  }

  // mutable so the const accessors can lock it.
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Failure>> failures_;
  std::vector<Document> done_;
  std::vector<std::string> calls_;
  int open_ = 0;
};

}  // namespace kirna::testing

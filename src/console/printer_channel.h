#pragma once
// The printer channel: the byte stream of one print job, to the system's print spooler (`lp`
// in raw mode, its default destination) or into a print file. Bytes pass unchanged; they are
// gathered and handed on in large blocks. While the spooler, a FIFO or a device takes no more,
// the program waits with the keyboard watched: Esc cancels the job (a spooler's process group
// is ended), other keys are dropped. One job at a time:
//
//   if (!console::OpenPrinterJob()) ...            // or OpenPrintFile(utf8Path)
//   console::PrintBytes(bytes);                     // as often as needed
//   if (!console::ClosePrintJob()) ...              // not every byte arrived
//
// Failures are reported by result only; the caller shows the message.

#include <string>
#include <string_view>

namespace console {

// How long a spooler that has every byte may take to end before the job counts as failed (it
// is then left to end on its own).
inline constexpr int kSpoolerEndMs = 30000;

// Whether a spooler can be started: an executable `lp` on the search path (as execvp finds it).
bool PrinterInstalled();
// Starts `lp -o raw` directly (no shell), the job's bytes on its standard input and its own
// output discarded. False when it could not be started (no spooler installed).
bool OpenPrinterJob();
// Creates the file (an existing one is truncated). False when it cannot be opened for writing,
// and for a FIFO that no one reads.
bool OpenPrintFile(const std::string& utf8Path);
// Adds bytes to the job. After a failed write the rest is dropped and the close reports it.
void PrintBytes(std::string_view bytes);
// Sends what is left and ends the job: for the spooler, its input is closed and its end waited
// for. True when every byte was taken and, for the spooler, it read them all and ended with
// status 0 within kSpoolerEndMs. False also after Esc, and after a write that failed (a full
// disk, the file size limit).
bool ClosePrintJob();
// Ends the job without the rest (the caller could not go on): a spooler's process group is
// ended, a file keeps what was written.
void CancelPrintJob();
bool PrintJobOpen();

}  // namespace console

#pragma once
// The program in the one pane of a tmux server of its own (a private socket), and tmux's client
// on a pseudo-terminal of the harness, read through libvterm: what a user of tmux sees, erased
// cells' colours included. The client's bottom row is tmux's status line. Typical use:
//
//   e2e::TmuxSession tmux(25);
//   ASSERT_TRUE(tmux.Start("tmux-256color"));
//   tmux.Press({"F1", "t"});
//   ... tmux.Capture(), tmux.Client().RowText(1) ...

#include <sys/types.h>

#include <string>
#include <vector>

#include "e2e/terminal_harness.h"

namespace e2e {

class TmuxSession {
  public:
    // A pane of 80 columns and `rows` lines; the client has a line more (the status line) and
    // `clientColumns` columns.
    explicit TmuxSession(int rows, int clientColumns = 80);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // The path of tmux, empty where it is not installed.
    static std::string TmuxPath();

    // Starts the program with the arguments in the client's working directory, told the
    // terminal type and given the environment's NAME=value settings, and the client (which
    // the test then waits on). Options (NAME value pairs) are set on the server first.
    bool Start(const std::string& terminalType, const std::vector<std::string>& arguments = {},
               const std::vector<std::string>& environment = {},
               const std::vector<std::pair<std::string, std::string>>& options = {});
    // Runs a tmux command on the server; its standard output into output.
    bool Tmux(const std::vector<std::string>& arguments, std::string* output = nullptr);
    // Keys by the harness's names (or else text) sent to the pane as their bytes; the number
    // of bytes sent.
    long long Press(const std::vector<std::string>& keys);
    // Whether the program has read every key sent since it last waited, waits for the next
    // and runs no printer spooler (which drops the keys typed meanwhile).
    bool ProgramWaits() const;
    // Waits (polling, with the harness's limit) until the program waits; the keys after it
    // are counted from then.
    bool WaitUntilProgramWaits();
    // The pane's characters as tmux holds them.
    std::string Capture();

    Terminal& Client() { return client_; }
    int Rows() const { return rows_; }
    // The program's process and the pane's terminal (the program's standard input and output).
    pid_t ProgramPid() const { return pid_; }
    const std::string& PaneTerminal() const { return paneTerminal_; }

  private:
    int rows_;
    Terminal client_;
    std::string tmux_, socket_, paneTerminal_;
    bool started_ = false;
    pid_t pid_ = -1;
    int paneFd_ = -1;  // the pane's terminal, to see what the program has not read
    // The program's bytes read before the first key since it last waited, and the bytes sent
    // since: it reads files only after the keys that ask for them.
    long long readBeforeKeys_ = -1, sent_ = 0;
};

}  // namespace e2e

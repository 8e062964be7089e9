#pragma once
// The end-to-end harness: the real program in a pseudo-terminal, its screen read through
// libvterm. Typical use:
//
//   e2e::Terminal term;
//   ASSERT_TRUE(term.Start());
//   term.Press("Right", 7);
//   ASSERT_TRUE(term.Settle());
//   EXPECT_EQ(term.RowText(2).substr(0, 3), "   ");
//
// Settle() waits until the program has read every byte sent and taken in every signal (a
// resize), waits for the next key, and every byte it wrote to the terminal has been read (its
// write count, less what went into files in its working directory); it polls with a generous
// time limit and never sleeps a fixed time. Where the system does not tell these counts, or
// bytes stay missing, it falls back to a quiet spell and says so on standard error.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

// How long a wait for a condition may take before it counts as failed: only a program that
// hangs reaches it, a sanitized build on a loaded machine never. Waits end as soon as their
// condition holds, so the limit costs nothing when it does.
inline constexpr std::chrono::seconds kWaitLimit{60};

// A parsed control sequence of the program's output: ESC [ params intermediates final.
struct ControlSequence {
    std::string params;
    std::string intermediates;
    char final = 0;
};

struct ExitStatus {
    bool ended = false;   // the process has ended
    bool exited = false;  // by exit(), with code; else by signal
    int code = 0;
    int signal = 0;
};

// What the system tells of a process (from /proc).
// One of its I/O counts: "rchar" (bytes read: its terminal input and any files), "wchar" (bytes
// written: to the terminal and any files) or "syscw" (write calls); -1 when the system does not
// tell.
long long ProcessIo(pid_t pid, const char* counter);
// 1 when it waits for a key (it sits in poll() without a time limit), 0 when it does something
// else, -1 when the system does not tell.
int KeyWaitState(pid_t pid);
// Whether a signal waits to be handled by it (a resize's SIGWINCH, sent while it was busy).
bool SignalPending(pid_t pid);
// Its state letter ('S' asleep, 'T' stopped, ...); '?' when the system does not tell.
char ProcessState(pid_t pid);
bool Sleeping(pid_t pid);
// Whether it has a child process, ended or not (a printer spooler it has not collected yet).
bool HasChildren(pid_t pid);

class Terminal {
  public:
    explicit Terminal(int rows = 25, int columns = 80);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Starts the program with the arguments in its own temporary working directory (made by
    // the constructor, so that a test can put files there first) and waits until it waits for
    // its first key (or has ended). False when it could not be started.
    bool Start(const std::vector<std::string>& arguments = {});
    // Starts the program as Start does, without waiting for it: for a program that never waits
    // for a key in the way Settle sees (a terminal multiplexer's client, say).
    bool Launch(const std::vector<std::string>& arguments = {});
    // Set before Start: the program to run instead of tavlekalk (a test driver).
    std::string program;
    // Set before Start: the program begins with SIGHUP ignored (as under nohup).
    bool ignoreHangupSignal = false;
    // Set before Start: the largest file the program may write (RLIMIT_FSIZE), with SIGXFSZ
    // ignored so that a write beyond it fails instead of ending the program; < 0 for no limit.
    long long fileSizeLimit = -1;
    // Set before Start: the program runs as a shell's job does, in a process group of its own
    // in the terminal's foreground under a stand-in shell that leads the session, so that a
    // stop signal stops it (a session leader's own group ignores one).
    bool jobControl = false;
    // Set before Start: environment variables set for the program (after the harness's own
    // TERM, LANG and LC_ALL, which they may replace).
    std::vector<std::pair<std::string, std::string>> environment;
    const std::string& WorkDirectory() const { return workDirectory_; }
    // Writes a file into the working directory.
    bool PutFile(const std::string& name, std::string_view bytes);

    // Keys by name: "F1", "Shift-F5", "Ctrl-Right", "Alt-x", "Up", "PgDn", "Enter", "Esc",
    // "Tab", "Shift-Tab", "Backspace", "Space", "Ctrl-C", or a single character. Esc is sent
    // alone and followed by a Settle, so that it is not read as the start of a sequence.
    void Press(std::string_view keyName, int times = 1);
    // Text as the terminal sends it (UTF-8).
    void Type(std::string_view text);
    // Bytes exactly as given.
    void SendBytes(std::string_view bytes);
    // The escape sequence a key name stands for; empty for an unknown name.
    static std::string KeyBytes(std::string_view keyName);

    // Waits until the program waits for a key with its output read, or has ended.
    bool Settle(std::chrono::milliseconds limit = kWaitLimit);
    // Reads what the program writes until the condition (on the screen, say) holds, or the
    // limit passes or the program ends; whether it held.
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = kWaitLimit);
    // Waits until the program has ended; its status.
    ExitStatus WaitForExit(std::chrono::milliseconds limit = kWaitLimit);
    ExitStatus Status();
    void SendSignal(int signalNumber);
    // Waits until the program has stopped (a stop signal), everything it wrote read.
    bool WaitForStop(std::chrono::milliseconds limit = kWaitLimit);
    // What a shell does when a job stops: the terminal's line modes back to its own (those of
    // a new terminal).
    void ShellTakesTerminal();
    void Resize(int rows, int columns);
    // Ends the terminal side: the program sees its terminal hang up.
    void Hangup();
    // The hangup signal the terminal sends to the program's process group as its window
    // closes, with the terminal still there to look at.
    void SignalHangup();

    // The screen (1-based positions). Colours are PC colour numbers: foreground 0-15 (a bold
    // dark foreground counts as light), background 0-7; the terminal's default colours count
    // as 7 on 0.
    std::string RowText(int row) const;                // UTF-8, trailing blanks kept
    std::string Text(int x, int y, int length) const;  // UTF-8, `length` cells from (x, y)
    char32_t CharAt(int x, int y) const;
    int Foreground(int x, int y) const;
    int Background(int x, int y) const;
    bool Blink(int x, int y) const;
    // The attribute byte the cell shows: background * 16 + foreground + 128 when blinking.
    int Attribute(int x, int y) const;
    // The whole screen as text: each row's characters, then its attributes as hex digits
    // (background and foreground, blink as upper case), for comparing screens. With
    // defaultColoursApart the terminal's default colours show as '-' instead of 0 and 7.
    std::string ScreenDump(bool defaultColoursApart = false) const;
    // One cell's two digits of the dump.
    std::string CellColours(int x, int y, bool defaultColoursApart = false) const;
    int CursorX() const;
    int CursorY() const;
    bool CursorVisible() const { return cursorVisible_; }
    // The cursor's look: 1 block, 2 underline, 3 bar (libvterm's numbers), and whether it blinks.
    int CursorShape() const { return cursorShape_; }
    bool CursorBlinks() const { return cursorBlink_; }
    bool AlternateScreen() const { return alternateScreen_; }
    int Bells() const { return bells_; }

    // The write calls the program has made so far (to the terminal and any files); -1 when the
    // system does not tell.
    long long WriteCalls() const { return ProcessIo(pid_, "syscw"); }

    // Everything the program wrote, and its control sequences in order.
    const std::string& Output() const { return output_; }
    std::vector<ControlSequence> ControlSequences() const;
    // Whether the terminal is as the program found it: normal screen, cursor shown in its
    // usual shape, attributes and private modes reset, and (while the terminal is open) its
    // line modes those of a new terminal (echo, line editing, signals). An explanation goes to
    // why.
    bool Restored(std::string* why = nullptr) const;

  private:
    bool Pump(int timeoutMs);  // reads what the program wrote; true when something came
    void DrainToEnd();         // after the program ended: reads until the terminal is empty
    int BytesUnread() const;
    struct FileMark {
        unsigned long long inode, size;
        long long modified;
        bool operator==(const FileMark&) const = default;
    };
    std::map<std::string, FileMark> FileMarks() const;
    long long FileBytesSinceSettle() const;
    void NoteSettled();
    void SayFallback(const std::string& why);

    int rows_, columns_;
    pid_t pid_ = -1;        // the program
    pid_t childPid_ = -1;   // the process waited for: the program, or the stand-in shell
    int master_ = -1;
    int slave_ = -1;  // kept open to see how much input the program has not read yet
    std::string workDirectory_;
    std::string output_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    ExitStatus status_;
    long long readAtSettle_ = 0;      // the program's bytes read at the last settled moment
    long long sentSinceSettle_ = 0;   // bytes sent to it since
    long long writtenAtSettle_ = 0;   // the program's bytes written at the last settled moment
    std::size_t outputAtSettle_ = 0;  // the terminal bytes read by then
    std::map<std::string, FileMark> filesAtSettle_;       // the working directory's files by then
    std::chrono::steady_clock::time_point lastActivity_;  // last output seen or input sent
    bool cursorVisible_ = true;
    int cursorShape_ = 1;
    bool cursorBlink_ = true;
    bool alternateScreen_ = false;
    int bells_ = 0;

    friend struct HarnessCallbacks;
};

}  // namespace e2e

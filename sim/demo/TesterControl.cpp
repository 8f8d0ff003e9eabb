/*
 * Turns one-line text commands into changes on a running FullTester. Lose takes the device off the
 * wire and, through ip, the host's interface down; Return undoes both. Other commands hold
 * replies, let only short replies through, set port links, start error bursts on the demonstration
 * traffic, or set download faults. Execute answers with a line that starts "ok:" or "error:".
 * lock_ guards lost_ and keeps each Lose and Return in one piece.
 */
#include "sim/TesterControl.h"

#include "sim/DownloadFaults.h"
#include "sim/UnixCommand.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace sim {
namespace {

// Long enough for `ip` to run on a loaded machine.
constexpr std::chrono::milliseconds kCommandPatience{10000};

// Lower-cases the line and splits it on whitespace, so "LINK  A Up" becomes {"link", "a", "up"}.
std::vector<std::string> Words(const std::string& line) {
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::istringstream in(lower);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The ports a word names: Port A, Port B or both; empty for anything else.
std::vector<int> Ports(const std::string& word) {
    if (word == "a") return {0};
    if (word == "b") return {1};
    if (word == "both") return {0, 1};
    return {};
}

const char kHelp[] =
    "ok: commands: lose | return | hold | release | short only|all | link a|b|both up|down | burst a|b|both | "
    "fail silent|verify|none | status | help";

// The longest reply a path that drops long frames lets through: a general read of one register
// (header, command, count and one address-value pair, padded to the minimum frame) passes, the
// counter blocks' replies (hundreds of bytes) do not.
constexpr size_t kShortReplyBytes = 64;

}  // namespace

// "bvd0" becomes "bvh0". Names shorter than 4 characters, or not starting with "bvd", give an
// empty name, and an empty name turns SetHostSide into a no-op that succeeds.
std::string HostSideOf(const std::string& deviceInterface) {
    if (deviceInterface.size() < 4 || deviceInterface.compare(0, 3, "bvd") != 0) return "";
    return "bvh" + deviceInterface.substr(3);
}

TesterControl::TesterControl(FullTester& tester, DemoTraffic* demo, std::string hostInterface)
    : tester_(tester), demo_(demo), hostInterface_(std::move(hostInterface)) {}

// Without a host interface there is nothing to switch, and this counts as success.
bool TesterControl::SetHostSide(bool up) {
    if (hostInterface_.empty()) return true;
    return RunUnixCommand("/usr/sbin/ip link set " + hostInterface_ + (up ? " up" : " down"), kCommandPatience);
}

// The device goes silent before the wire goes down. lost_ is set even if ip fails; the return
// value reports only the ip command.
bool TesterControl::Lose() {
    std::lock_guard<std::mutex> guard(lock_);
    tester_.Device().SetVanished(true);
    lost_ = true;
    return SetHostSide(false);
}

// The wire comes up first, then the device answers again. lost_ is cleared even if ip failed.
bool TesterControl::Return() {
    std::lock_guard<std::mutex> guard(lock_);
    const bool up = SetHostSide(true);
    tester_.Device().SetVanished(false);
    lost_ = false;
    return up;
}

bool TesterControl::Lost() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lost_;
}

// Held commands are still logged and passed to handlers; only the answers stop.
void TesterControl::Hold(bool held) { tester_.Device().SetSilent(held); }

// A limit of 0 lets every reply through.
void TesterControl::PassShortRepliesOnly(bool shortOnly) {
    tester_.Device().SetLongestReply(shortOnly ? kShortReplyBytes : 0);
}

// With demonstration traffic, the change goes through it. Otherwise the port's link state is
// copied with only its up flag changed, keeping the speed.
void TesterControl::SetLink(int port, bool up) {
    if (demo_ != nullptr) {
        demo_->SetLink(port, up);
        return;
    }
    LinkState link = tester_.Phys().Link(port);
    link.up = up;
    tester_.Phys().SetLink(port, link);
}

bool TesterControl::StartErrorBurst(int port) {
    if (demo_ == nullptr) return false;
    demo_->StartErrorBurst(port);
    return true;
}

std::string TesterControl::Status() const {
    std::ostringstream out;
    // For example: "ok: Brevix-A answering, port A link up, port B link up, light traffic".
    out << "ok: " << tester_.Model().Identity().model << (Lost() ? " lost" : " answering");
    for (int port = 0; port < 2; ++port) {
        out << ", port " << char('A' + port) << " link " << (tester_.Phys().Link(port).up ? "up" : "down");
    }
    out << (demo_ != nullptr ? ", demonstration traffic" : ", light traffic");
    return out.str();
}

// Each verb must come with exactly its number of words; anything else falls through to the final
// error, which echoes the line as typed, not lower-cased.
std::string TesterControl::Execute(const std::string& line) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) return "error: empty command; try help";
    const std::string& verb = words[0];
    if (words.size() == 1 && verb == "help") return kHelp;
    if (words.size() == 1 && verb == "status") return Status();
    if (words.size() == 1 && verb == "lose") {
        return Lose() ? "ok: tester lost" : "error: tester silent, but the host's side of the wire stayed up";
    }
    if (words.size() == 1 && verb == "return") {
        return Return() ? "ok: tester back" : "error: tester answers, but the host's side of the wire stayed down";
    }
    if (words.size() == 1 && (verb == "hold" || verb == "release")) {
        Hold(verb == "hold");
        return verb == "hold" ? "ok: tester holds its replies" : "ok: tester answers again";
    }
    if (words.size() == 2 && verb == "short" && (words[1] == "only" || words[1] == "all")) {
        PassShortRepliesOnly(words[1] == "only");
        return words[1] == "only" ? "ok: long replies are lost" : "ok: every reply goes through";
    }
    if (words.size() == 3 && verb == "link" && !Ports(words[1]).empty() && (words[2] == "up" || words[2] == "down")) {
        for (int port : Ports(words[1])) SetLink(port, words[2] == "up");
        return "ok: link " + words[1] + " " + words[2];
    }
    if (words.size() == 2 && verb == "burst" && !Ports(words[1]).empty()) {
        // StartErrorBurst fails only when there is no demonstration traffic, so with "both" the
        // first port already fails and neither port gets a burst.
        for (int port : Ports(words[1])) {
            if (!StartErrorBurst(port)) return "error: no demonstration traffic to carry the errors";
        }
        return "ok: error burst on " + words[1];
    }
    DownloadFault fault = DownloadFault::None;
    if (words.size() == 2 && verb == "fail" && ParseDownloadFault(words[1], &fault)) {
        // A parsed fault that cannot be set is reported as a missing USB unit.
        if (!SetDownloadFault(tester_, fault)) return "error: no USB unit to fall silent";
        return "ok: downloads " + (fault == DownloadFault::None ? std::string("served again") : "fail: " + words[1]);
    }
    return "error: unknown command \"" + line + "\"; try help";
}

}  // namespace sim

// A scripted stand-in for the download library, for tests of the binding: it downloads
// nothing, records every call and queues the events a script names for each start.
//
// ZORVU_FAKE_DOWNLOAD_SCRIPT names a file read at every start, one rule a line:
//     <match><TAB><event>;<event>;...
// <match> is "connect=<connect address>" (exact, may be empty), "url=<part of the address>"
// or "*"; the first matching rule wins; no match queues "2,0,no script". An event is
// "<type>,<progress>,<message>" for the started id, or "#<id>:<type>,<progress>,<message>"
// for another id.
// ZORVU_FAKE_DOWNLOAD_FILE names a file copied to the target when a download's "success" event
// is handed out (without its mode bits, as a real download would arrive).
// ZORVU_FAKE_DOWNLOAD_RECORD names a file that gets "start\t<id>\t<url>\t<connect>\t<target>\t<limit>"
// and "stop\t<id>" lines.

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Event {
    int32_t id;
    int32_t type;
    int32_t progress;
    std::string message;
};

std::mutex g_mutex;
std::deque<Event> g_events;
std::map<int32_t, std::string> g_targets;

void writeDownloadedFile(int32_t id)
{
    const char* source = std::getenv("ZORVU_FAKE_DOWNLOAD_FILE");
    std::string target;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_targets.find(id);
        if (it == g_targets.end())
            return;
        target = it->second;
    }
    if (!source || target.empty())
        return;
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

void record(const std::string& line)
{
    if (const char* path = std::getenv("ZORVU_FAKE_DOWNLOAD_RECORD")) {
        std::ofstream out(path, std::ios::app);
        out << line << '\n';
    }
}

bool matches(const std::string& rule, const std::string& url, const std::string& connect)
{
    if (rule == "*")
        return true;
    if (rule.rfind("connect=", 0) == 0)
        return rule.substr(8) == connect;
    if (rule.rfind("url=", 0) == 0)
        return url.find(rule.substr(4)) != std::string::npos;
    return false;
}

std::string eventsFor(const std::string& url, const std::string& connect)
{
    const char* path = std::getenv("ZORVU_FAKE_DOWNLOAD_SCRIPT");
    std::ifstream in(path ? path : "");
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos && matches(line.substr(0, tab), url, connect))
            return line.substr(tab + 1);
    }
    return "2,0,no script";
}

void queue(int32_t id, const std::string& script)
{
    std::stringstream events(script);
    std::string item;
    while (std::getline(events, item, ';')) {
        int32_t eventId = id;
        if (!item.empty() && item[0] == '#') {
            const auto colon = item.find(':');
            eventId = std::atoi(item.substr(1, colon - 1).c_str());
            item = item.substr(colon + 1);
        }
        const auto first = item.find(',');
        const auto second = item.find(',', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        g_events.push_back({eventId, std::atoi(item.substr(0, first).c_str()),
                            std::atoi(item.substr(first + 1, second - first - 1).c_str()), item.substr(second + 1)});
    }
}

} // namespace

FAKE_EXPORT void go_http_download_async(int32_t id, const char* url, const char* connect_to,
                                        const char* target_path, int32_t limit_ms)
{
    const std::string u = url ? url : "";
    const std::string c = connect_to ? connect_to : "";
    std::lock_guard lock(g_mutex);
    record("start\t" + std::to_string(id) + "\t" + u + "\t" + c + "\t" + (target_path ? target_path : "") + "\t"
           + std::to_string(limit_ms));
    g_targets[id] = target_path ? target_path : "";
    queue(id, eventsFor(u, c));
}

FAKE_EXPORT void watch_go_http_download_async(void (*callback)(int32_t, int32_t, int32_t, const char*))
{
    std::deque<Event> batch;
    {
        std::lock_guard lock(g_mutex);
        batch.swap(g_events);
    }
    for (const Event& e : batch) {
        if (e.type == 0 && e.message == "success")
            writeDownloadedFile(e.id);
        callback(e.id, e.type, e.progress, e.message.c_str());
    }
}

FAKE_EXPORT void stop_download(int32_t id)
{
    std::lock_guard lock(g_mutex);
    record("stop\t" + std::to_string(id));
}

// 25 parallel downloads of 20 MB files from one loopback server: the download library
// through its C calls against curl --parallel on the same files and server.
// A warm-up round of both sides goes first and is not counted, so neither pays the server's
// cold start (its thread pool, the page cache of the body); the measured rounds alternate
// which side starts, and the figures printed are medians.
// Not a test: run it by hand (build/bench/download/download_bench [files] [megabytes] [rounds]).

#include "go_util_lib.h"

#include <httplib.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Written only by onEvent and reset by runLibrary before each round; they are globals because the
// library's callback gets no user data.
int g_done = 0;
int g_failed = 0;

// Type 1 is a progress event and is skipped. Any other event ends one download. It counts as a
// failure unless it is type 0 with the message "success", so an HTTP error answer, which comes as
// type 0 with another message, fails too.
void onEvent(int32_t, int32_t type, int32_t, const char* message)
{
    if (type == 1)
        return;
    ++g_done;
    if (type != 0 || std::string(message) != "success") {
        ++g_failed;
        std::fprintf(stderr, "download failed: %s\n", message);
    }
}

// With the error_code overload, a missing file sets ec and the size check fails, so a file that
// was never written makes the round fail.
bool sizesAre(const std::vector<std::string>& files, std::uintmax_t size)
{
    for (const auto& f : files) {
        std::error_code ec;
        if (std::filesystem::file_size(f, ec) != size || ec)
            return false;
    }
    return true;
}

// Takes a copy, so the caller's order is kept. An even count averages the two middle values: {1,
// 4, 2, 3} sorts to {1, 2, 3, 4} and gives 2.5. The rounds argument is at least 1, so it is never
// called empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Run {
    double seconds = 0;
    bool ok = false;
};

using StartFn = decltype(&go_http_download_async);
using WatchFn = decltype(&watch_go_http_download_async);

// Every round writes into a fresh folder, so no side overwrites files the other left.
Run runLibrary(StartFn start, WatchFn watch, const std::vector<std::string>& urls, const std::string& dir,
               std::uintmax_t size, int& nextId)
{
    // No folder is made here: the library creates the target's parent folders itself.
    std::filesystem::remove_all(dir);
    std::vector<std::string> files;
    for (size_t i = 0; i < urls.size(); ++i)
        files.push_back(dir + "/" + std::to_string(i) + ".bin");
    g_done = 0;
    g_failed = 0;
    const int count = int(urls.size());
    // The launcher's rhythm: events collected every 50 ms.
    const auto t0 = Clock::now();
    // nextId carries over from round to round, so no id repeats. The empty connect address means a
    // direct connection, and 0 means no overall time limit.
    for (int i = 0; i < count; ++i)
        start(nextId++, urls[size_t(i)].c_str(), "", files[size_t(i)].c_str(), 0);
    // The loop waits for every download's final event. The time measured can therefore run up to
    // one 50 ms poll past the last finish.
    while (g_done < count) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        watch(&onEvent);
    }
    Run run{std::chrono::duration<double>(Clock::now() - t0).count(), false};
    run.ok = g_failed == 0 && sizesAre(files, size);
    std::filesystem::remove_all(dir);
    return run;
}

Run runCurl(const std::vector<std::string>& urls, const std::string& dir, std::uintmax_t size)
{
    std::filesystem::remove_all(dir);
    // Unlike the library, curl -o does not create the folder it writes into.
    std::filesystem::create_directories(dir);
    std::vector<std::string> files;
    // --fail turns an HTTP error status into a nonzero exit. --parallel-max equals the file count,
    // so every transfer runs at once.
    std::vector<std::string> args{"curl", "--silent", "--no-progress-meter", "--show-error", "--fail", "--parallel", "--parallel-max",
                                  std::to_string(urls.size())};
    for (size_t i = 0; i < urls.size(); ++i) {
        files.push_back(dir + "/" + std::to_string(i) + ".bin");
        args.push_back("-o");
        args.push_back(files.back());
        args.push_back(urls[i]);
    }
    // execvp wants a nullptr-terminated array of mutable strings, and these point into args, which
    // outlives the call.
    std::vector<char*> cargs;
    for (auto& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    // The clock starts before fork, so curl's process start-up is counted, as the library's thread
    // start is.
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp("curl", cargs.data());
        // Reached only if curl cannot be run. Exit status 127 then marks the round as failed.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Run run{std::chrono::duration<double>(Clock::now() - t0).count(), false};
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && sizesAre(files, size);
    std::filesystem::remove_all(dir);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, and max raises that to 1.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    const int megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 6;
    const std::string body(size_t(megabytes) * 1024 * 1024, 'z');

    httplib::Server server;
    // One worker per parallel request plus a few spare, so no request waits in the queue.
    server.new_task_queue = [count] { return new httplib::ThreadPool(size_t(count) + 4); };
    // Every /f<digits>.bin path returns the same body.
    server.Get(R"(/f(\d+)\.bin)", [&body](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    // Binding first gives the free port before any URL is built. Listening then runs on its own
    // thread.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });

    void* lib = dlopen(ZORVU_GO_UTIL_LIB, RTLD_NOW);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto start = reinterpret_cast<StartFn>(dlsym(lib, "go_http_download_async"));
    auto watch = reinterpret_cast<WatchFn>(dlsym(lib, "watch_go_http_download_async"));

    char pattern[] = "/tmp/zorvu-download-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/f";
    std::vector<std::string> urls;
    for (int i = 0; i < count; ++i)
        urls.push_back(base + std::to_string(i) + ".bin");

    int nextId = 1;
    bool ok = true;
    std::vector<double> libSeconds, curlSeconds, ratios;
    // Round 0 is the warm-up; odd rounds start with curl, even ones with the library.
    for (int round = 0; round <= rounds; ++round) {
        Run ours, theirs;
        if (round % 2) {
            theirs = runCurl(urls, dir + "/curl", body.size());
            ours = runLibrary(start, watch, urls, dir + "/lib", body.size(), nextId);
        } else {
            ours = runLibrary(start, watch, urls, dir + "/lib", body.size(), nextId);
            theirs = runCurl(urls, dir + "/curl", body.size());
        }
        std::printf("%-8s %s first: go_util_lib %.3f s%s, curl %.3f s%s\n",
                    round == 0 ? "warm-up" : ("round " + std::to_string(round)).c_str(), round % 2 ? "curl" : "library",
                    ours.seconds, ours.ok ? "" : " (FAILED)", theirs.seconds, theirs.ok ? "" : " (FAILED)");
        ok = ok && ours.ok && theirs.ok;
        if (round == 0)
            continue;
        libSeconds.push_back(ours.seconds);
        curlSeconds.push_back(theirs.seconds);
        // Each round's ratio compares two runs made back to back. The median of these ratios can
        // differ from the ratio of the two medians.
        ratios.push_back(ours.seconds / theirs.seconds);
    }

    // stop makes listen_after_bind return, so join can finish.
    server.stop();
    serving.join();
    std::filesystem::remove_all(dir);

    std::printf("%d downloads of %d MB from one loopback server, %d rounds after a warm-up, medians:\n", count, megabytes,
                rounds);
    std::printf("go_util_lib: %.3f s\n", median(libSeconds));
    std::printf("curl --parallel --parallel-max %d: %.3f s\n", count, median(curlSeconds));
    std::printf("ratio go_util_lib / curl: %.2f (median of the rounds' ratios)%s\n", median(ratios), ok ? "" : "  SOME RUNS FAILED");
    return ok ? 0 : 1;
}

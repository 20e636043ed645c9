// 25 parallel downloads of 20 MB files from one loopback server: the download library
// through its C calls against curl --parallel on the same files and server.
// Not a test: run it by hand (build/bench/download/download_bench [files] [megabytes]).

#include "go_util_lib.h"

#include <httplib.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int g_done = 0;
int g_failed = 0;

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

bool sizesAre(const std::vector<std::string>& files, std::uintmax_t size)
{
    for (const auto& f : files) {
        std::error_code ec;
        if (std::filesystem::file_size(f, ec) != size || ec)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 25;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::string body(size_t(megabytes) * 1024 * 1024, 'z');

    httplib::Server server;
    server.new_task_queue = [count] { return new httplib::ThreadPool(size_t(count) + 4); };
    server.Get(R"(/f(\d+)\.bin)", [&body](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });

    void* lib = dlopen(ZORVU_GO_UTIL_LIB, RTLD_NOW);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto start = reinterpret_cast<decltype(&go_http_download_async)>(dlsym(lib, "go_http_download_async"));
    auto watch = reinterpret_cast<decltype(&watch_go_http_download_async)>(dlsym(lib, "watch_go_http_download_async"));

    char pattern[] = "/tmp/zorvu-download-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/f";
    std::vector<std::string> ours, theirs, urls;
    for (int i = 0; i < count; ++i) {
        urls.push_back(base + std::to_string(i) + ".bin");
        ours.push_back(dir + "/lib/" + std::to_string(i) + ".bin");
        theirs.push_back(dir + "/curl/" + std::to_string(i) + ".bin");
    }

    // The launcher's rhythm: events collected every 50 ms.
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i)
        start(i + 1, urls[size_t(i)].c_str(), "", ours[size_t(i)].c_str(), 0);
    while (g_done < count) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        watch(&onEvent);
    }
    const double libSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

    std::filesystem::create_directories(dir + "/curl");
    std::vector<std::string> args{"curl", "--silent", "--no-progress-meter", "--show-error", "--fail", "--parallel", "--parallel-max",
                                  std::to_string(count)};
    for (int i = 0; i < count; ++i) {
        args.push_back("-o");
        args.push_back(theirs[size_t(i)]);
        args.push_back(urls[size_t(i)]);
    }
    std::vector<char*> cargs;
    for (auto& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    const auto t1 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp("curl", cargs.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double curlSeconds = std::chrono::duration<double>(Clock::now() - t1).count();

    server.stop();
    serving.join();
    const bool libOk = g_failed == 0 && sizesAre(ours, body.size());
    const bool curlOk = WIFEXITED(status) && WEXITSTATUS(status) == 0 && sizesAre(theirs, body.size());
    std::filesystem::remove_all(dir);

    std::printf("%d downloads of %d MB from one loopback server\n", count, megabytes);
    std::printf("go_util_lib: %.3f s%s\n", libSeconds, libOk ? "" : " (FAILED)");
    std::printf("curl --parallel --parallel-max %d: %.3f s%s\n", count, curlSeconds, curlOk ? "" : " (FAILED)");
    std::printf("ratio go_util_lib / curl: %.2f\n", libSeconds / curlSeconds);
    return libOk && curlOk ? 0 : 1;
}

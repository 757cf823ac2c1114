// The printer application's life: started and stopped by its process id
// within a bound, its folders private to its user, its sub-commands over
// the local socket, printers and their defaults kept across a restart, the
// web pages answering (status, the printing defaults with the vendor
// options, the application's own page for adding a printer, which lists no
// device), and documents beyond the size limit refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app_server.h"

namespace inkband::test {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFF;
}

TEST(PrinterAppLife, KeepsPrintersAndDefaultsAcrossARestartAndAnswersItsPages) {
    AppServer server("life");
    fs::create_directories(server.folder() + "/out");
    server.HandOver(server.folder());
    const std::string state = server.folder() + "/state";
    const std::vector<std::string> options = {"log-file=" + state + "/inkband-printer-app.log"};
    std::string problem;
    ASSERT_TRUE(server.Start(options, problem)) << problem;

    // The folders and the log, private to the server's user.
    EXPECT_EQ(ModeOf(state), 0700u);
    EXPECT_EQ(ModeOf(state + "/spool"), 0700u);
    EXPECT_EQ(ModeOf(state + "/inkband-printer-app.log"), 0600u);

    // The sub-commands, over the local socket.
    ASSERT_EQ(server.AddPrinter("colour", "inkband-entry-k", "file://" + server.folder() + "/out"), "");
    ASSERT_EQ(server.AddPrinter("black", "inkband-entry-d", "file://" + server.folder() + "/out"), "");
    ProgramRun run = server.Sub({"modify", "-d", "colour", "-o", "inkband-halftone=dither"});
    ASSERT_EQ(run.status, 0) << run.errors;
    run = server.Sub({"drivers"});
    EXPECT_NE(run.output.find("inkband-entry-n \"inkband entry N: cyan, magenta 10 levels"), std::string::npos) << run.output;
    run = server.Sub({"jobs", "-d", "colour"});
    EXPECT_EQ(run.status, 0) << run.errors;
    run = server.Sub({"printers"});
    EXPECT_EQ(run.output, "black\ncolour\n");
    // Devices are never searched for (that would end the server without
    // avahi): the sub-command is refused and the server goes on.
    run = server.Sub({"devices"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("devices are not listed; give a printer's device URI"), std::string::npos) << run.errors;
    EXPECT_EQ(server.Sub({"printers"}).output, "black\ncolour\n");

    // The pages: status, the printing defaults with the vendor options, and
    // the page that adds a printer, which lists no device.
    const std::string status = server.Get("/");
    EXPECT_NE(status.find("200 OK"), std::string::npos) << status;
    EXPECT_NE(status.find("colour"), std::string::npos);
    const std::string defaults = server.Get("/colour/printing");
    // The vendor options under their labels, not their names.
    EXPECT_NE(defaults.find("<th>Halftone:</th><td><select name=\"inkband-halftone\">"
                            "<option value=\"diffusion\">Error diffusion</option>"
                            "<option value=\"dither\" selected>Ordered dither</option></select>"),
              std::string::npos)
        << defaults;
    EXPECT_NE(defaults.find("<th>Form feed:</th><td><input type=\"checkbox\" name=\"inkband-form-feed\">"),
              std::string::npos)
        << defaults;
    const std::string add = server.Get("/addprinter");
    EXPECT_NE(add.find("200 OK"), std::string::npos) << add;
    EXPECT_NE(add.find("name=\"device_uri\" id=\"device_uri\" required"), std::string::npos) << add;
    EXPECT_NE(add.find("inkband entry D: black 2 levels (black only)"), std::string::npos);
    EXPECT_TRUE(server.Running()) << "the page that adds a printer ended the server";

    // Stopped by its process id within a bound, started again: the printers
    // and their defaults are still there.
    ASSERT_TRUE(server.Stop(10)) << "the server did not stop within 10 seconds";
    ASSERT_TRUE(server.Start(options, problem)) << problem;
    run = server.Sub({"printers"});
    EXPECT_EQ(run.output, "black\ncolour\n");
    EXPECT_NE(server.Get("/colour/printing").find("<option value=\"dither\" selected>"), std::string::npos);

    // The shutdown sub-command ends the server.
    run = server.Sub({"shutdown"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(server.Stop(10));
}

TEST(PrinterAppLife, RefusesDocumentsBeyondTheLimit) {
    AppServer server("limit");
    fs::create_directories(server.folder() + "/out");
    server.HandOver(server.folder());
    std::string problem;
    ASSERT_TRUE(server.Start({"max-document-mib=1"}, problem)) << problem;
    ASSERT_EQ(server.AddPrinter("colour", "inkband-entry-k", "file://" + server.folder() + "/out"), "");
    // Streams the printer would pass through as they are: one a byte over
    // the limit, spooled and refused at its start; one far over, refused
    // while it is spooled.
    const struct {
        const char* name;
        std::size_t bytes;
        bool spooled;
    } documents[] = {{"over.prn", (1u << 20) + 1, true}, {"far-over.prn", 4u << 20, false}};
    for (const auto& document : documents) {
        SCOPED_TRACE(document.name);
        const std::string path = server.folder() + "/" + document.name;
        WriteFile(path, std::string(document.bytes, '\0'));
        const int id = server.Print("colour", path, "application/vnd.inkband", {}, problem);
        if (document.spooled) {
            ASSERT_GT(id, 0) << problem;
            std::map<std::string, std::string> job = server.WaitForJob("colour", id);
            EXPECT_EQ(job["job-state"], "aborted");
            EXPECT_NE(job["job-state-message"].find("the document is larger than the limit of 1 MiB"), std::string::npos)
                << job["job-state-message"];
        } else {
            EXPECT_EQ(id, -1);
            EXPECT_NE(problem.find("Unable to write print file"), std::string::npos) << problem;
        }
        const std::string output = server.folder() + "/out/" + document.name + ".prn";
        EXPECT_TRUE(!fs::exists(output) || fs::file_size(output) == 0);
    }
    EXPECT_TRUE(server.Running());
    EXPECT_TRUE(server.Stop(10));
}

}  // namespace
}  // namespace inkband::test

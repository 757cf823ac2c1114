/*
 * Serves a web form that adds a printer and acts on it when it is posted. ServeAddPrinterPage
 * settles authorization first, reads the posted fields into a Form and has AddPrinter check them
 * and create the printer. Success redirects to the new printer's page; otherwise the problem's
 * text goes to ShowPage, which draws the form again with the name and URI as typed.
 */
#include "inkband-printer-app/add_printer_page.h"

#include <string>

#include "inkband-printer-app/printer_drivers.h"

namespace inkband::app {

namespace {

// Owns the option array that PAPPL allocates for the posted fields. Without a post it stays at 0
// and null, and Get returns null. Pass it by reference: a copy would free the same array again.
struct Form {
    int count = 0;
    cups_option_t* fields = nullptr;
    ~Form() { cupsFreeOptions(count, fields); }
    const char* Get(const char* name) const { return cupsGetOption(name, count, fields); }
};

// Adds the printer the form names; "" or what is wrong.
std::string AddPrinter(pappl_client_t* client, const Form& form, pappl_printer_t*& printer) {
    const char* name = form.Get("printer_name");
    const char* driver = form.Get("driver_name");
    const char* uri = form.Get("device_uri");
    if (name == nullptr || name[0] == '\0') return "Give the printer a name.";
    // The page's list limits a browser's choice, not what a request can contain, so the posted
    // name is looked up here.
    if (driver == nullptr || EntryOfDriver(driver) == nullptr) return "Choose one of the drivers.";
    if (uri == nullptr || !papplDeviceIsSupported(uri)) return "Give a device URI: usb://..., socket://HOST or file:///FOLDER.";
    // ID 0 lets PAPPL choose the printer's ID. The caller's pointer is set here, past the checks,
    // so it is usable only after an empty result.
    printer = papplPrinterCreate(papplClientGetSystem(client), 0, name, driver, "", uri);
    return printer != nullptr ? "" : "The printer could not be added (is the name taken?).";
}

void ShowPage(pappl_client_t* client, const std::string& problem, const Form& form) {
    papplClientRespond(client, HTTP_STATUS_OK, nullptr, "text/html", 0, 0);
    papplClientHTMLHeader(client, "Add Printer", 0);
    papplClientHTMLPuts(client, "<div class=\"content\"><div class=\"row\"><div class=\"col-12\"><h1 class=\"title\">Add Printer</h1>\n");
    if (!problem.empty()) {
        papplClientHTMLPuts(client, "<div class=\"banner\">");
        papplClientHTMLEscape(client, problem.c_str(), 0);
        papplClientHTMLPuts(client, "</div>\n");
    }
    // Also writes the hidden session token that papplClientIsValidForm looks for in the post.
    papplClientHTMLStartForm(client, papplClientGetURI(client), false);
    const char* name = form.Get("printer_name");
    const char* uri = form.Get("device_uri");
    papplClientHTMLPuts(client, "<table class=\"form\"><tbody>\n<tr><th><label for=\"printer_name\">Name:</label></th>"
                                "<td><input type=\"text\" name=\"printer_name\" id=\"printer_name\" required value=\"");
    // Escaped because a quote in the typed name would otherwise end the attribute.
    papplClientHTMLEscape(client, name != nullptr ? name : "", 0);
    papplClientHTMLPuts(client, "\"></td></tr>\n<tr><th><label for=\"driver_name\">Driver:</label></th>"
                                "<td><select name=\"driver_name\" id=\"driver_name\">");
    for (const pappl_pr_driver_t& driver : Drivers()) {
        papplClientHTMLPrintf(client, "<option value=\"%s\">", driver.name);
        papplClientHTMLEscape(client, driver.description, 0);
        papplClientHTMLPuts(client, "</option>");
    }
    papplClientHTMLPuts(client, "</select></td></tr>\n<tr><th><label for=\"device_uri\">Device URI:</label></th>"
                                "<td><input type=\"text\" name=\"device_uri\" id=\"device_uri\" required "
                                "placeholder=\"usb://... socket://HOST file:///FOLDER\" value=\"");
    papplClientHTMLEscape(client, uri != nullptr ? uri : "", 0);
    papplClientHTMLPuts(client, "\"></td></tr>\n<tr><th></th><td><input type=\"submit\" value=\"Add Printer\"></td></tr>\n"
                                "</tbody></table></form></div></div></div>\n");
    papplClientHTMLFooter(client);
}

}  // namespace

bool ServeAddPrinterPage(pappl_client_t* client, void*) {
    // On refusal PAPPL has already answered the client, and true tells it that the request is
    // handled.
    if (!papplClientHTMLAuthorize(client)) return true;
    Form form;
    std::string problem;
    if (papplClientGetMethod(client) == HTTP_STATE_POST) {
        form.count = papplClientGetForm(client, &form.fields);
        pappl_printer_t* printer = nullptr;
        if (!papplClientIsValidForm(client, form.count, form.fields)) {
            problem = "The form has expired: send it again.";
        } else if ((problem = AddPrinter(client, form, printer)).empty()) {
            char path[256];
            papplPrinterGetPath(printer, nullptr, path, sizeof path);
            // A redirect after the post means that reloading the page it leads to does not send
            // the form again.
            papplClientRespondRedirect(client, HTTP_STATUS_FOUND, path);
            return true;
        }
    }
    ShowPage(client, problem, form);
    return true;
}

}  // namespace inkband::app

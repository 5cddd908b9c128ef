// KASYNTAX: the editor and syntax checker of Kavane command files.
#include "QorApplication.h"
#include "MessageService.h"
#include "TForm1.h"

int main(int argc, char** argv) {
    platform::QorApplication app(argc, argv);
    kasyntax::TForm1 form;
    // An error that reaches the event loop is shown, and the window goes on.
    app.SetExceptionHandler([&form](std::exception_ptr error) {
        platform::MessageService::Show(&form, "KASYNTAX", platform::QorApplication::DescribeException(error),
                                       platform::MessageButtons::Ok, platform::MessageIcon::Error);
    });
    form.show();
    return app.exec();
}

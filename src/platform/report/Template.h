#pragma once
// Report templates stored as text (in a database column or a file) and loaded into a Report.
//
// Format: one statement per line; blank lines and lines starting with '#' are ignored. A
// statement is a keyword followed by key=value attributes. A value is a bare word (no blanks) or
// a "quoted text" where \" \\ and \n are escapes. Lengths are millimetres with '.' as decimal
// point; colours are #rrggbb; yes/no for switches. Unknown keywords, keys or values are errors
// (with the line number), so a typing error never prints silently wrong.
//
//   report  name= title= paper=210x297 orientation=portrait|landscape margins=L,T,R,B
//           empty=nothing|page firstpageheader=yes|no lastpagefooter=yes|no copies=N source=NAME
//   band    kind=title|pageheader|columnheader|groupheader|detail|subdetail|groupfooter|summary|
//                pagefooter
//           name= height= background= group=FIELD (group header/footer) source=NAME (sub-detail)
//           newpage=yes|no visible=yes|no
//   then, belonging to the last band, printables (at= is left,top,width,height in the band):
//   label   name= at= text= align= font= color= background= wrap= visible=
//   text    the same, plus field=FIELD format=DISPLAYFORMAT        (data text)
//           and, in a group footer or summary, aggregate=sum|count|avg|min|max (count may go
//           without field=: it counts the rows)
//   sysdata the same as label, plus value=page|pagecount|pageof|date|time|datetime|record|title|copy
//           and format= (dates); text= is a pattern where %1 is the value ("Página: %1")
//   check   name= at= field= color= pen=
//   image   name= at= field=BLOBFIELD resource=NAME data=BASE64 stretch=yes|no
//           (resource: a picture the caller binds, see bindImage; data: a PNG/JPEG carried in the
//           template itself; a blob field, when set and filled, wins over both)
//   line | rect | ellipse   name= at= pen=WIDTH color= background=
//
//   align=left|center|right|justify, optionally followed by ,top|vcenter|bottom (default vcenter)
//   font="Family",SIZE[,bold][,italic][,underline]
//
// Example:
//   report name=Clientes title="Lista de clientes" paper=210x297 source=CLIENTES
//   band kind=pageheader height=12
//   label at=0,0,190,8 text="Lista de clientes" align=right font="DejaVu Sans",12,bold
//   band kind=detail height=5
//   text at=0,0,30,5 field=CODIGO align=right
//   text at=35,0,100,5 field=NOME
#include <stdexcept>
#include <QImage>
#include <QString>

#include "platform/report/Report.h"

namespace plat::report {

class TemplateError : public std::runtime_error {
public:
    TemplateError(int line, const QString& message);
    int line() const { return line_; }

private:
    int line_;
};

// Reads a template; throws TemplateError. Data sources and images are bound afterwards.
Report parseTemplate(const QString& text);
// Writes a report as a template (events and bound data are not part of it; a fixed image is
// written by its resource name when it has one, else inline as PNG data).
QString writeTemplate(const Report& report);

// Binds a data source to the report and to every band whose source= has that name
// (case-insensitive). Returns how many places took it.
int bindData(Report& report, const QString& source, DataSource* data);
// Gives every image printable with resource=NAME its picture. Returns how many took it.
int bindImage(Report& report, const QString& resource, const QImage& image);

} // namespace plat::report

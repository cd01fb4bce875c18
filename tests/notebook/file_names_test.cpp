// The names a notebook file types without declaring them, found in its text before reading.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/input_streams.h"
#include "notebook/file_names.h"

namespace {

std::string Scan(const std::string& text, int32_t skip = 0) {
  std::unique_ptr<oIStream> in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
  for (int32_t k = 0; k < skip; ++k) in->getChar();
  const int32_t before = in->tell();
  std::string out;
  for (const FileNameProposal& n : ScanFileNames(in.get())) out += (out.empty() ? "" : " ") + n.name + ":" + std::to_string(n.cls);
  // The scan leaves the stream where the reading goes on.
  EXPECT_EQ(in->tell(), before) << text;
  EXPECT_EQ(in->getChar(), skip < static_cast<int32_t>(text.size()) ? static_cast<uint8_t>(text[skip]) : -1) << text;
  return out;
}

TEST(FileNames, ProposalsFromTheTypedText) {
  struct Row {
    const char* text;
    const char* names;
  };
  const Row rows[] = {
      // A name typed directly before a bracket is proposed a function; with an operator or a
      // blank between, it is not.
      {"~A(a*(b+c)+d)~p0\n0 ~A(sin(x)^2+cos(x)^2)~p0\n0 ~e\n", "a:2 b:2 c:2 d:2 sin:5 x:2 cos:5"},
      {"~A(f(x)=x^2)~p0\n0 ~A(2*f [y]+g (z)+h{w})~e", "f:5 x:2 y:2 g:2 z:2 h:5 w:2"},
      // Wildcards, digits inside names, exponent marks and the apostrophe letters name nothing
      // more than the editor makes of them.
      {"~A(f(?u)=?u^2+1e5*k'+2x3y+'p+x_n)", "f:5 k':2 x:2 y:2 \xB9:2 n:2"},
      // The operator names before a bracket make templates.
      {"~A(abs(x)+sqrt(y)+Integral(z*d*z))", "x:2 y:2 z:2 d:2"},
      // name = matrix, inside any brackets; a sum of matrices is no matrix on its own.
      {"~A(M=((1,2;3,4)))~p0\n0 ~A(N=(1)+(2,3))~p0\n0 ~A(P=(1;2))", "M:3 N:2 P:3"},
      // A line continuation inside a name, rules and independent variables (their kind letters
      // are no names), and the fields and graph text of other records.
      {"~A(lo~\n   ng+x)~p0\n0 ~Hs(p+q):(q+p)~p0\n0 ~Ie(t)~p0\n0 ", "long:2 x:2 p:2 q:2 t:2"},
      {"~f? \"Times\" 12\n~A(x)~p0\n0 ~G1 1 (u,cos(u)):(v)~t~p0\n0 ~A(y)~e\n~A(z)", "x:2 y:2"},
      // A file that declares a name, or holds text the scan cannot take apart: nothing.
      {"~V?v0 (x)~p0\n0 ~A(y(z))", ""},
      {"~A(x)~p0\n0 ~Q\n]comment text", ""},
      {"~A(x)~p0\n0 ~s1 2 3", ""},
      {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(Scan(r.text), r.names) << r.text;
  // The scan starts where the reading is.
  EXPECT_EQ(Scan("~v300 200\n~A(q(r))", 10), "q:5 r:2");
}

}  // namespace

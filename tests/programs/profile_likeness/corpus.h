// Definition files with the odd corners of INI syntax, and the names asked
// for in each of them. The likeness check reads every file through the
// system's profile functions and through our own reader and requires the
// same answer for every question.
#pragma once

#include <cstddef>

namespace corpus {

struct File {
  const char* name;
  const char* text;
  std::size_t length;  // bytes of `text` written (files may hold NULs)
};

#define CORPUS_FILE(name, text) \
  { name, text, sizeof(text) - 1 }

const File kFiles[] = {
    CORPUS_FILE("plain", "[S]\r\nk=v\r\nn=12\r\n[T]\r\nk=t\r\n"),
    CORPUS_FILE("case", "[s]\nK=Value\nN=3\n[description]\nsets=4\n"),
    CORPUS_FILE("blanks",
                "  [ S ]  \n   k   =   v  w   \n\tk2\t=\tx\t\n[S]\n"
                "  n  =  7  \n  my key  = a b \n"),
    CORPUS_FILE("blanks_in_brackets", "[ S]\nk=1\n[S ]\nk=2\n[S]\nk=3\n"),
    CORPUS_FILE("quotes",
                "[S]\nk1=\"q\"\nk2='q'\nk3=\"q'\nk4=\" q \"\nk5=\"\"\n"
                "k6=\"\nk7=\"a\"b\"\nk8='  '\nk9=  \"x\"  \nk=\"'\"\n"
                "i1=\"12\"\ni2=' -3'\ni3=\"5\n"),
    CORPUS_FILE("duplicates",
                "[S]\nk=1\nk=2\n[T]\nk=t\n[S]\nk=3\nn=4\n[s]\nk2=5\n"),
    CORPUS_FILE("comments",
                "; leading comment\n[S]\n;k=c\nk=v ; trailing\n#k=h\n"
                "  ;k2=indented\nk2=real\n[T] ; after section\nk=t\n"),
    CORPUS_FILE("no_equals", "[S]\nk\nn=1\nfoo bar\nk2 \n=v\nx=\n"),
    CORPUS_FILE("before_section", "k=orphan\nn=9\n[S]\nk=v\n"),
    CORPUS_FILE("broken_sections",
                "[S\nk=1\n[T]x\nk=2\n[]\nk=3\n[S]]\nk=4\n[[X]\nk=5\n"),
    CORPUS_FILE("integers",
                "[S]\ni1=12\ni2=-12\ni3=+7\ni4=  42abc\ni5=abc\ni6=\ni7=0x1F\n"
                "i8=4294967295\ni9=99999999999\ni10=-2147483649\ni11= 5\n"
                "i12=-\ni13=1.9\ni14=--1\ni15=+-1\ni16=300\ni17=007\n"
                "i18=2147483648\ni19= - 4\ni20=65536\ni21=\t-0\n"),
    CORPUS_FILE("long_values",
                "[S]\nk=0123456789abcdefghijklmnopqrstuvwxyz"
                "0123456789abcdefghijklmnopqrstuvwxyz"
                "0123456789abcdefghijklmnopqrstuvwxyz\n"
                "k2=\"0123456789abcdefghijklmnopqrstuvwxyz"
                "0123456789abcdefghijklmnopqrstuvwxyz"
                "0123456789abcdefghijklmnopqrstuvwxyz\"\nk3=ab\nk4=\"ab\"\n"),
    CORPUS_FILE("line_ends",
                "[S]\rk=cr\r[T]\r\nk=crlf\r\n\r\n[X]\nk=lf\n[Description]\n"
                "k=last"),
    CORPUS_FILE("empty", ""),
    CORPUS_FILE("equals_in_value", "[S]\nk=a=b\nn= =x\nk2==\n"),
    CORPUS_FILE("spaced_names",
                "[My Sect]\nmy key=spaced\nk=1\n[  My   Sect  ]\nk=2\n"),
    CORPUS_FILE("blank_lines", "\n\n   \n[S]\n\n  \t \nk=v\n\n[T]\n\nk=t\n"),
    CORPUS_FILE("tabs", "\t[S]\t\n\tk\t=\tv\t\n\tn\t=\t-5\t\n"),
    CORPUS_FILE("sets_and_links",
                "[Description]\nSets=12\nLinks=2\nVersion=1.0\n"
                "GameExe=game.exe\n[Set01]\nExlude=bin@@readme.txt@x.dat\n"
                "[set12]\nEXLUDE=a@@b\n[Set100]\nExlude=@a\n[L01]\nTyp=300\n"
                "Name=Play\n[l02]\ntyp=-1\n"),
    CORPUS_FILE("no_final_newline", "[S]\nk=v"),
    CORPUS_FILE("nul_byte", "[S]\nk=a\0b\nn=2\n[T]\nk=t\n"),
    CORPUS_FILE("high_bytes", "[S]\nk=caf\xe9\nn=\xc4\xd6\n[\xc4]\nk=x\n"),
    CORPUS_FILE("utf8_bom", "\xef\xbb\xbf[S]\nk=v\n"),
    CORPUS_FILE("key_case_value_case", "[S]\nKEY=MiXeD\nkey=lower\n"),
    CORPUS_FILE("integers_more",
                "[S]\ni1=-0x10\ni2=0X1f\ni3=010\ni4=0x\ni5=0xg\ni6=  +0x10\n"
                "i7=123456789012345678901234567890\ni8=12 34\ni9=+7\n"
                "i10=0x123456789\ni11=\"0x20\"\ni12=08\ni13=-\"1\"\n"
                "i14=  \"\"  \ni15=\"'\"\ni16=0xFFFFFFFF\ni17=-2147483648\n"),
    CORPUS_FILE("empty_name_section", "[A]\nk=a\n[]\nk=3\n[ ]\nn=4\n"),
    CORPUS_FILE("no_value_first", "[S]\nk\nk=later\nn=\nn=later\n"),
    CORPUS_FILE("unclosed_section", "[S\nk=1\n[T\n"),
    CORPUS_FILE("high_case", "[\xc4\xe9]\nk=upper\n[\xe4]\nk=lower\n"),
};

#undef CORPUS_FILE

// Every key below is asked in each of the first sections; the other
// sections are asked only for the few keys of kShortKeys.
const char* const kSections[] = {"S", "s", " S ", "T", ""};
const char* const kOtherSections[] = {
    "X",           "S]",          "[S",    "My Sect", "my sect",  "My   Sect",
    "Description", "description", "Set01", "SET12",   "Set100",   "L01",
    "L02",         "A",           "\xc4",  "\xe4",    "\xe4\xc9",
};

const char* const kKeys[] = {
    "k",   "K",   "n",      "k2",     "k3",    "k4",  "k5",  "k6",
    "k7",  "k8",  "k9",     "k1",     "x",     "i1",  "i2",  "i3",
    "i4",  "i5",  "i6",     "i7",     "i8",    "i9",  "i10", "i11",
    "i12", "i13", "i14",    "i15",    "i16",   "i17", "i18", "i19",
    "i20", "i21", "my key", "MY KEY", "",      ";k",  "#k",  "foo bar",
    "foo", "key", " k",     "k ",     "  ;k2", ";k2", "[S",  "[T",
};
const char* const kShortKeys[] = {
    "k",      "K",   "n",   "my key", "Sets",    "SETS",    "Links",
    "Exlude", "Typ", "typ", "Name",   "GameExe", "Version",
};

// Destination sizes used for the text reads (1 leaves room for the NUL
// only).
const unsigned kSizes[] = {1, 2, 3, 1024};

// Text reads use the empty default (as the builder does) with each size,
// and once more a default with trailing blanks with the largest size.
const char kOtherDefault[] = "dflt  ";
const int kIntDefaults[] = {-1, 7};

}  // namespace corpus

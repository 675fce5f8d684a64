# Writes the page template into a header as one raw string literal, so that router-view needs no
# file beside it at run time. Invoked with -DINPUT=<page.html> -DOUTPUT=<header>.
file(READ ${INPUT} page)
string(FIND "${page}" ")PAGE_\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw string delimiter )PAGE_\"")
endif()
file(WRITE ${OUTPUT}.tmp
     "// Generated from page.html by embed_page.cmake.\n"
     "#ifndef ROUTER_TOOLS_VIEW_PAGE_HTML_H_\n#define ROUTER_TOOLS_VIEW_PAGE_HTML_H_\n"
     "static const char kPageTemplate[] = R\"PAGE_(${page})PAGE_\";\n#endif\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})

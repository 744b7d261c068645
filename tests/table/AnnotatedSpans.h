// A SELECT written with the places of its literals marked, for the tests of the next block's text:
// "{0|20}" is a literal that holds field 0 of the row the browse goes on from, "{-|120}" one that
// holds any other value (a bound, a value sought). The text comes back without the marks, and the
// places as the statement gives them.
#pragma once

#include <string>
#include <vector>

#include "native/sql/NALiteralSpan.h"

namespace annotated {

inline std::string sParse(const std::string& sAnnotated, std::vector<stNALiteralSpan>* paSpans) {
    std::string s;
    paSpans->clear();
    for (size_t i = 0; i < sAnnotated.size(); i++) {
        const size_t nBar = sAnnotated[i] == '{' ? sAnnotated.find('|', i) : std::string::npos;
        if (nBar == std::string::npos || nBar > i + 4) {
            s += sAnnotated[i];
            continue;
        }
        const std::string sField = sAnnotated.substr(i + 1, nBar - i - 1);
        const size_t nEnd = sAnnotated.find('}', nBar);
        stNALiteralSpan st{s.size(), nEnd - nBar - 1, false};
        st.nRowField = sField == "-" ? -1 : std::stoi(sField);
        paSpans->push_back(st);
        s += sAnnotated.substr(nBar + 1, nEnd - nBar - 1);
        i = nEnd;
    }
    return s;
}

}  // namespace annotated

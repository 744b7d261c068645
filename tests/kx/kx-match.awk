# The expected output of a case with its patterns resolved: every block of the expected output
# (from one "> ", "--- " or "?? " line to the next) that matches the block of the actual output
# with the same first line is replaced by that block, so that a diff of the result against the
# actual output shows only what differs. In an expected block, "~ TEXT" matches one line that TEXT
# matches ("*" for any characters), "~~ RE" one line the extended regular expression RE matches
# whole, and "..." any number of lines; other lines match themselves.
#
#   awk -f kx-match.awk EXPECTED ACTUAL
# (plain POSIX awk: Debian's default awk is mawk)

function is_start(s) {
    return substr(s, 1, 2) == "> " || substr(s, 1, 4) == "--- " || substr(s, 1, 3) == "?? "
}

# The regular expression of a glob: "*" any characters, everything else itself.
function glob_re(g,    re, i, c) {
    re = "^"
    for (i = 1; i <= length(g); i++) {
        c = substr(g, i, 1)
        if (c == "*")
            re = re ".*"
        else if (index("\\^$.[]|()+?{}", c) > 0)
            re = re "\\" c
        else
            re = re c
    }
    return re "$"
}

function line_matches(e, a) {
    if (e == a) return 1
    if (substr(e, 1, 2) == "~ ") return a ~ glob_re(substr(e, 3))
    if (substr(e, 1, 3) == "~~ ") return a ~ ("^(" substr(e, 4) ")$")
    return 0
}

# Whether expected lines es..ee match actual lines as..ae: "..." as "*" in a glob, with the
# classic matching that goes back to the last "..." (no recursion: a block may hold thousands of
# lines, and mawk's stack does not).
function block_matches(es, ee, as, ae,    ei, ai, star, mark) {
    ei = es; ai = as; star = 0; mark = 0
    while (ai <= ae) {
        if (ei <= ee && E[ei] == "...") {
            star = ei; mark = ai; ei++
        } else if (ei <= ee && line_matches(E[ei], A[ai])) {
            ei++; ai++
        } else if (star) {
            ei = star + 1; mark++; ai = mark
        } else {
            return 0
        }
    }
    while (ei <= ee && E[ei] == "...") ei++
    return ei > ee
}

FNR == 1 { file++ }
file == 1 { E[++ne] = $0 }
file == 2 { A[++na] = $0 }

END {
    # Blocks: their first lines.
    nbe = 0
    for (i = 1; i <= ne; i++)
        if (i == 1 || is_start(E[i])) EB[++nbe] = i
    EB[nbe + 1] = ne + 1
    nba = 0
    for (i = 1; i <= na; i++)
        if (i == 1 || is_start(A[i])) AB[++nba] = i
    AB[nba + 1] = na + 1
    j = 1
    for (b = 1; b <= nbe; b++) {
        es = EB[b]; ee = EB[b + 1] - 1
        # The next actual block that starts as this one does (a few blocks on at most: kxhost may
        # have printed one the case does not expect).
        found = 0
        for (k = j; k <= nba && k < j + 4 && !found; k++)
            if (A[AB[k]] == E[es] || (b == 1 && k == 1 && !is_start(E[es]) && !is_start(A[AB[k]]))) found = k
        if (found && block_matches(es, ee, AB[found], AB[found + 1] - 1)) {
            for (i = AB[found]; i < AB[found + 1]; i++) print A[i]
            j = found + 1
            continue
        }
        if (found) j = found + 1
        for (i = es; i <= ee; i++) print E[i]
    }
}

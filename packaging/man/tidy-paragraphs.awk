# Drops the paragraph macros that scdoc writes where roff has no paragraph to start:
# right after a heading or the title, before a heading or another paragraph, and at
# the end of an indented block, where it moves after the block's end so that list
# items keep their blank line (mandoc -T lint warns about each of these).
function is_break(line) { return line ~ /^\.(P|PP|SH|SS|TH)( |$)/ }
{
  if ($0 ~ /^\.PP?$/) {
    if (last ~ /^\.(SH|SS|TH|P|PP)( |$)/) next
    pending = 1
    next
  }
  if (pending && $0 != ".RE") {
    pending = 0
    if (!is_break($0)) { print ".P"; last = ".P" }
  }
  print
  if ($0 !~ /^\.\\"/ && $0 != "") last = $0
}

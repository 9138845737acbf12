// Handlers of the command table, in table order. Each takes the rest of the
// command line and returns a handler result (command_table.h). Handlers
// whose feature comes later are defined in *_stub.cpp files in the folder of
// their subsystem, so that the real ones replace them there.
#pragma once

namespace vlek {

// The reader accepts any non-empty prefix of a row's name and runs the first row that matches, so
// an abbreviation such as "s" runs whichever matching row comes first in the table, and moving a
// row changes what abbreviations do.
int cmd_rem(const char* arg);
// Also declared in clock.h among the clock commands, as are cmd_time, cmd_otim, cmd_level, cmd_at,
// cmd_wclock, cmd_bclock, cmd_clocks, cmd_mintime_factor and cmd_nmoves_inctime; both declarations
// must keep one signature.
int cmd_st(const char* arg);
int cmd_display(const char* arg);  // display, bd, board
int cmd_sd(const char* arg);
int cmd_depth(const char* arg);
int cmd_time(const char* arg);
int cmd_otim(const char* arg);
int cmd_level(const char* arg);
int cmd_go(const char* arg);
int cmd_force(const char* arg);
int cmd_move(const char* arg);
int cmd_auto(const char* arg);
int cmd_speed(const char* arg);
int cmd_test(const char* arg);
int cmd_epdtest(const char* arg);
int cmd_newgame(const char* arg);
int cmd_help(const char* arg);
int cmd_setboard(const char* arg);
int cmd_ut1(const char* arg);
int cmd_ut2(const char* arg);
int cmd_rv(const char* arg);  // rv, reverse
int cmd_hash(const char* arg);
int cmd_egtb_cache(const char* arg);
int cmd_null_low(const char* arg);
int cmd_null_high(const char* arg);
int cmd_null_endgame(const char* arg);
int cmd_null_split(const char* arg);
int cmd_prune(const char* arg);
int cmd_qexact(const char* arg);
int cmd_deepen(const char* arg);
int cmd_fail_low_early(const char* arg);
int cmd_window(const char* arg);
int cmd_nodes(const char* arg);
int cmd_noise(const char* arg);
int cmd_snodes(const char* arg);
int cmd_undo(const char* arg);
int cmd_remove(const char* arg);
// Defined in command_reader.cpp: it refuses names longer than file_name_max and refuses a new
// script once script_chain_max have been opened one from another. The count restarts whenever no
// script is open, and is raised only when the file really opens.
int cmd_input(const char* arg);
int cmd_log(const char* arg);
int cmd_loga(const char* arg);
int cmd_log_path(const char* arg);
int cmd_sgames(const char* arg);
int cmd_edit(const char* arg);
int cmd_book_parse(const char* arg);
int cmd_book_create(const char* arg);
int cmd_book_add(const char* arg);
int cmd_book_learn(const char* arg);
int cmd_book_holes(const char* arg);
int cmd_book_file(const char* arg);
int cmd_lbook_file(const char* arg);
int cmd_book_random(const char* arg);
int cmd_margin_book_learn(const char* arg);
int cmd_margin_book_learn_white(const char* arg);
int cmd_margin_book_learn_black(const char* arg);
int cmd_pos_learn(const char* arg);
int cmd_import_pos(const char* arg);
int cmd_margin_pos_learn(const char* arg);
int cmd_use_book(const char* arg);
int cmd_parameters(const char* arg);
int cmd_xboard(const char* arg);
int cmd_white(const char* arg);
int cmd_black(const char* arg);
int cmd_pval(const char* arg);
int cmd_post(const char* arg);
int cmd_nopost(const char* arg);
int cmd_resign(const char* arg);
int cmd_rscore(const char* arg);
int cmd_rmoves(const char* arg);
int cmd_icheck(const char* arg);
int cmd_irepcheck(const char* arg);
int cmd_irecapture(const char* arg);
int cmd_ipawn7(const char* arg);
int cmd_inullthreat(const char* arg);
int cmd_tbldir(const char* arg);
int cmd_nval(const char* arg);
// Like cmd_rem, it ignores its argument and returns 0, so the reader just goes on to the next
// line.
int cmd_ignore_line(const char* arg);   // ";", "?", "noop"
int cmd_search_stats(const char* arg);  // "."
int cmd_tu(const char* arg);
int cmd_mn(const char* arg);
int cmd_easy(const char* arg);
int cmd_hard(const char* arg);
int cmd_gui(const char* arg);
int cmd_random(const char* arg);
int cmd_computer(const char* arg);
int cmd_name(const char* arg);
int cmd_rating(const char* arg);
// read_and_execute_input and result_line_pending compare handler addresses with this function.
// While pondering under xboard or at the console, a result line is kept as the pending line rather
// than run, so the table row must point at this very function.
int cmd_result(const char* arg);
int cmd_draw(const char* arg);
int cmd_hint(const char* arg);
int cmd_bk(const char* arg);
int cmd_read_pgn(const char* arg);
int cmd_analyze(const char* arg);
int cmd_exit(const char* arg);
int cmd_reset(const char* arg);
int cmd_fritz(const char* arg);
// The stub answers through command_not_available. command_table.h defines the result
// command_ponder (3) for a ponder command that has set a move to ponder on.
int cmd_ponder(const char* arg);
int cmd_whisper(const char* arg);
int cmd_version(const char* arg);
int cmd_say(const char* arg);
int cmd_announce_mate(const char* arg);
int cmd_autokibitz(const char* arg);
int cmd_op_info(const char* arg);
int cmd_ignore_time(const char* arg);
int cmd_eml_mode(const char* arg);
int cmd_kids_mode(const char* arg);
int cmd_halvec_mode(const char* arg);
int cmd_nmoves_inctime(const char* arg);
int cmd_overwrite_vgm(const char* arg);
int cmd_mintime_factor(const char* arg);
int cmd_comm_only(const char* arg);
int cmd_fen(const char* arg);
int cmd_show_book(const char* arg);
int cmd_comment(const char* arg);
int cmd_event(const char* arg);
int cmd_max_PV_WB(const char* arg);
int cmd_max_PV_tellics(const char* arg);
int cmd_space_in_PV(const char* arg);
int cmd_move_number_in_PV(const char* arg);
int cmd_protover(const char* arg);
int cmd_ics(const char* arg);
int cmd_ping(const char* arg);
int cmd_accepted(const char* arg);
int cmd_rejected(const char* arg);
int cmd_uci(const char* arg);
int cmd_debug(const char* arg);
int cmd_isready(const char* arg);
int cmd_setoption(const char* arg);
int cmd_position(const char* arg);
// While pondering under UCI the reader matches "stop" itself before trying the table and returns
// at once, so this handler is not reached then.
int cmd_stop(const char* arg);
int cmd_ml(const char* arg);
int cmd_at(const char* arg);
int cmd_dervin_pgn(const char* arg);
int cmd_rq_pgn(const char* arg);
int cmd_wclock(const char* arg);
int cmd_bclock(const char* arg);
int cmd_clocks(const char* arg);
int cmd_bell(const char* arg);
int cmd_echo(const char* arg);
int cmd_min_learn_tc(const char* arg);
int cmd_show_eco(const char* arg);
int cmd_eco(const char* arg);
int cmd_perftest(const char* arg);
int cmd_auto_log(const char* arg);
int cmd_score(const char* arg);
int cmd_variant(const char* arg);

// Table handlers of the two commands that main also calls at start-up,
// where the start-up call must stay silent until they exist.
int cmd_book_learn_row(const char* arg);
// Paired with cmd_pos_learn as cmd_book_learn_row is with cmd_book_learn in commands_stub.cpp.
// There the start-up function returns 0 quietly, while the table one replies through
// command_not_available.
int cmd_pos_learn_row(const char* arg);

}  // namespace vlek

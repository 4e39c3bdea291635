-- Rules that hold however many workstations write at once.

-- ---------------------------------------------------------------- document versions

-- Every update of a document header is a new version of the document. A window reads the
-- version with the document and saves only that version: under the header's lock it compares
-- and touches the header, so a save over a version it never saw is refused. The column is
-- the database's: usp_GetTableInfo leaves it out, so the change-set writer never sends it.
alter table OperateMst add column Row_Version bigint not null default 0;
alter table OrderMst add column Row_Version bigint not null default 0;

create or replace function udf_NextRowVersion()
returns trigger
language plpgsql
as $$
begin
    new.Row_Version := old.Row_Version + 1;
    return new;
end;
$$;

create trigger tr_OperateMst_Version before update on OperateMst
    for each row execute function udf_NextRowVersion();
create trigger tr_OrderMst_Version before update on OrderMst
    for each row execute function udf_NextRowVersion();

-- ---------------------------------------------------------------- lines and their headers

-- A line never outlives its header or is written without one, whoever writes it. Deleting a
-- header takes its lines along (the posted-document triggers still refuse a posted one first);
-- the procedures refuse what they refuse before any of these is reached.
alter table OperateDtl add constraint fk_OperateDtl_OperateMst
    foreign key (OperateMst_ID) references OperateMst (OperateMst_ID) on delete cascade;
alter table CheckDtl add constraint fk_CheckDtl_OperateMst
    foreign key (OperateMst_ID) references OperateMst (OperateMst_ID) on delete cascade;
alter table OrderDtl add constraint fk_OrderDtl_OrderMst
    foreign key (OrderMst_ID) references OrderMst (OrderMst_ID) on delete cascade;

-- ---------------------------------------------------------------- unique codes and names

-- The same scopes as the windows' duplicate checks, so that two workstations saving one new
-- code at once cannot both succeed. citext columns compare ignoring letter case here too.
-- The client maps a violation of each index to its window's duplicate message by the index name.
create unique index ux_Material_No on Material (Material_No);
create unique index ux_Material_Name on Material (Material_Name);
create unique index ux_Customer_No on Customer (Customer_No) where Customer_Type = '客户';
create unique index ux_Customer_Name on Customer (Customer_Name) where Customer_Type = '客户';
create unique index ux_Provider_No on Customer (Customer_No) where Customer_Type = '供应商';
create unique index ux_Provider_Name on Customer (Customer_Name) where Customer_Type = '供应商';
create unique index ux_Member_Card on Member (Card_No);
create unique index ux_Department_No on Department (Department_No);
create unique index ux_Department_Name on Department (Department_Name);
create unique index ux_UserList_Name on UserList (User_Name);
create unique index ux_Operator_Name on Operator (Operator_Name);
create unique index ux_OperateType_Name on OperateType (Store_Dir, Operate_Type);
create unique index ux_UnitType_Name on UnitType (UnitType_Name) where Is_Deleted = false;
-- One number, one document: per warehouse as the warehouse series number them (transfer-in
-- lines find their transfer-out by its number); orders and payments over the whole shop.
create unique index ux_OperateMst_No on OperateMst (Department_ID, Operate_No);
create unique index ux_OrderMst_No on OrderMst (Order_No);
create unique index ux_Pay_No on Pay (Pay_No);

-- ---------------------------------------------------------------- commits whose answer was lost

-- A client whose line broke during COMMIT cannot ask for the transaction by its id: after a
-- server crash an id that never reached the disk is handed out again, and another session's
-- transaction answers for it. So every transaction of the programs that wrote anything writes
-- a mark of the client's making just before COMMIT; the mark is there exactly when the
-- transaction is stored. A mark goes only when the client that wrote it has learned its answer
-- and hands it back (udf_ClearCommitMarks): never by age, as a till may ask about its save after
-- any time away.

-- Deletes the marks of p_Marks, passing over any that another transaction holds (a save whose
-- line broke stays open until the server notices, and nothing may wait for it); returns those
-- still there, for the client to hand back later.
create or replace function udf_ClearCommitMarks(p_Marks varchar[])
returns varchar[]
language plpgsql
as $$
begin
    delete from CommitMark
     where CommitMark_ID in (select CommitMark_ID from CommitMark
                              where CommitMark_ID = any(p_Marks)
                                for update skip locked);
    return array(select CommitMark_ID from CommitMark where CommitMark_ID = any(p_Marks) order by CommitMark_ID);
end
$$;

-- Writes the open transaction's mark and clears the marks whose answer the client has learned
-- (p_Spent). Marked is false, and nothing is written or cleared, for a transaction that wrote
-- nothing; Kept lists the spent marks still there.
create or replace function udf_MarkCommit(p_Mark varchar, p_Spent varchar[])
returns table (Marked boolean, Kept varchar[])
language plpgsql
as $$
begin
    if pg_current_xact_id_if_assigned() is null then
        return query select false, p_Spent;
        return;
    end if;
    insert into CommitMark (CommitMark_ID) values (p_Mark);
    return query select true, udf_ClearCommitMarks(p_Spent);
end
$$;

-- Whether the transaction that wrote a mark is stored. While it still runs (its session not
-- yet ended by the server), writing the same mark waits for its end, at most 3 s (then this
-- fails as a lock time-out and the answer stays unknown). A mark that is not there is written
-- now as "not stored": its transaction is over without it, and the answer must stay the same
-- should this reply be lost and the client ask again. Null when the mark went meanwhile.
create or replace function udf_CommitMarked(p_Mark varchar)
returns boolean
language plpgsql
as $$
begin
    perform set_config('lock_timeout', '3s', true);
    insert into CommitMark (CommitMark_ID, Is_Stored) values (p_Mark, false) on conflict do nothing;
    if found then
        return false;
    end if;
    return (select Is_Stored from CommitMark where CommitMark_ID = p_Mark);
end
$$;

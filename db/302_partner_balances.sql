-- Partner balances: computed from the posted trade documents and payments; only the month
-- totals are stored, kept by triggers.

-- What lines of a document come to after its whole-document discount: the one statement of the
-- rule that bills, balances, month totals, searches and statistics use.
create or replace function udf_AfterDiscount(p_Amount numeric, p_Discount numeric)
returns numeric
language sql
immutable parallel safe
as $$
    select p_Amount * coalesce(p_Discount, 100) / 100
$$;

-- Amount of a document after its whole-document discount.
create or replace function udf_ThisAmount(p_OperateMstID varchar)
returns numeric
language sql
stable
as $$
    select udf_AfterDiscount(coalesce(sum(d.Amount), 0), max(m.Discount))
      from OperateMst m
      left join OperateDtl d on d.OperateMst_ID = m.OperateMst_ID
     where m.OperateMst_ID = p_OperateMstID
$$;

-- Amount paid with the document: all of it when paid in cash.
create or replace function udf_ThisPay(p_OperateMstID varchar)
returns numeric
language sql
stable
as $$
    select case when coalesce(m.Is_Cash, false) then udf_ThisAmount(m.OperateMst_ID) else 0 end
      from OperateMst m
     where m.OperateMst_ID = p_OperateMstID
$$;

-- What stays owed by one posted trade document: its amount after discount. A document paid in
-- cash leaves nothing owing and is left out, so a balance never reads a partner's cash sales
-- (the retail customer's whole history). The lines are summed per document, so a condition on
-- the partner or the date reaches the documents first (ix_OperateMst_Owed).
create or replace view uv_PartnerDocument as
select m.OperateMst_ID, m.Customer_ID, m.Operate_Date, m.Flow_No,
       udf_AfterDiscount(s.Amount, m.Discount) as Owed_Amount, m.Code_Type
  from OperateMst m
 cross join lateral (select coalesce(sum(d.Amount), 0) as Amount
                       from OperateDtl d
                      where d.OperateMst_ID = m.OperateMst_ID) s
 where m.Is_Hung = false
   and m.Code_Type in ('GS', 'XF')
   and not coalesce(m.Is_Cash, false);
create index ix_OperateMst_Owed on OperateMst (Customer_ID, Operate_Date, Flow_No)
    where Is_Hung = false and Code_Type in ('GS', 'XF') and not coalesce(Is_Cash, false);
create index ix_Pay_Customer_Date on Pay (Customer_ID, Pay_Date);

-- Current balance of every customer (what the customer owes the shop) and provider (what the
-- shop owes the provider): opening balance + posted trade documents - payments. The documents
-- come from their month totals (PartnerMonth), so a list of partners reads a few rows each
-- instead of every document a partner ever had.
create or replace view uv_PartnerBalance as
select c.Customer_ID,
       coalesce(c.Init_Amount, 0) + coalesce(k.Amount, 0) - coalesce(y.Amount, 0) as Final_Amount
  from Customer c
  left join lateral (select sum(k.Amount) as Amount
                       from PartnerMonth k
                      where k.Customer_ID = c.Customer_ID and k.Code_Type in ('GS', 'XF')) k on true
  left join lateral (select sum(y.Amount) as Amount
                       from Pay y
                      where y.Customer_ID = c.Customer_ID) y on true;

create or replace function udf_CustomerBalance(p_CustomerID varchar)
returns numeric
language sql
stable
as $$
    select coalesce((select Final_Amount from uv_PartnerBalance where Customer_ID = p_CustomerID), 0)
$$;

-- The partner's balance before the document: the opening balance, the posted trade documents
-- dated before it (same day: entered before it) and the payments up to its date and time.
create or replace function udf_BeforeBalance(p_OperateMstID varchar)
returns numeric
language sql
stable
as $$
    select coalesce(c.Init_Amount, 0)
         + coalesce((select sum(p.Owed_Amount) from uv_PartnerDocument p
                      where p.Customer_ID = m.Customer_ID
                        and p.OperateMst_ID <> m.OperateMst_ID
                        and (p.Operate_Date, p.Flow_No) < (m.Operate_Date, m.Flow_No)), 0)
         - coalesce((select sum(y.Amount) from Pay y
                      where y.Customer_ID = m.Customer_ID
                        and (y.Pay_Date < m.Operate_Date
                             or (y.Pay_Date = m.Operate_Date and y.Create_Time <= m.Create_Time))), 0)
      from OperateMst m
      left join Customer c on c.Customer_ID = m.Customer_ID
     where m.OperateMst_ID = p_OperateMstID
$$;

-- The partner's balance with the document counted.
create or replace function udf_ThisBalance(p_OperateMstID varchar)
returns numeric
language sql
stable
as $$
    select udf_BeforeBalance(p_OperateMstID) + udf_ThisAmount(p_OperateMstID) - udf_ThisPay(p_OperateMstID)
$$;

-- PartnerMonth follows the posted non-cash documents: a header adds or takes out its lines'
-- total when it starts or stops counting, a line of a counting header adds or takes out its own.
create or replace function udf_AddPartnerMonth(p_CustomerID varchar, p_CodeType varchar, p_Date timestamp,
                                               p_Amount numeric)
returns void
language sql
as $$
    insert into PartnerMonth (Customer_ID, Code_Type, Month, Amount)
    select p_CustomerID, p_CodeType, date_trunc('month', p_Date)::date, p_Amount
     where p_CustomerID is not null and p_CodeType is not null and p_Date is not null and p_Amount <> 0
    on conflict (Customer_ID, Code_Type, Month) do update
        set Amount = PartnerMonth.Amount + excluded.Amount
$$;

create or replace function udf_KeepPartnerMonthMst()
returns trigger
language plpgsql
as $$
declare
    v_Lines numeric;
    v_OldCounts boolean := tg_op in ('UPDATE', 'DELETE') and not old.Is_Hung and not coalesce(old.Is_Cash, false);
    v_NewCounts boolean := tg_op = 'UPDATE' and not new.Is_Hung and not coalesce(new.Is_Cash, false);
begin
    -- A header that counts neither before nor after (hung, or a till's cash sale) moves no
    -- month, so its lines are not summed.
    if not coalesce(v_OldCounts, false) and not coalesce(v_NewCounts, false) then
        return null;
    end if;
    select coalesce(sum(d.Amount), 0) into v_Lines
      from OperateDtl d
     where d.OperateMst_ID = coalesce(new.OperateMst_ID, old.OperateMst_ID);
    if v_OldCounts then
        perform udf_AddPartnerMonth(old.Customer_ID, old.Code_Type, old.Operate_Date,
                                    -udf_AfterDiscount(v_Lines, old.Discount));
    end if;
    if v_NewCounts then
        perform udf_AddPartnerMonth(new.Customer_ID, new.Code_Type, new.Operate_Date,
                                    udf_AfterDiscount(v_Lines, new.Discount));
    end if;
    return null;
end
$$;

-- Lines written or deleted: once per statement and month, from the transition table (a sale's
-- lines are written in one statement; a hung or cash header counts none of them).
create or replace function udf_KeepPartnerMonthLines()
returns trigger
language plpgsql
as $$
begin
    insert into PartnerMonth (Customer_ID, Code_Type, Month, Amount)
    select m.Customer_ID, m.Code_Type, date_trunc('month', m.Operate_Date)::date,
           sum(udf_AfterDiscount(coalesce(d.Amount, 0), m.Discount)) * case when tg_op = 'DELETE' then -1 else 1 end
      from line_rows d
      join OperateMst m on m.OperateMst_ID = d.OperateMst_ID
     where not m.Is_Hung and not coalesce(m.Is_Cash, false)
       and m.Customer_ID is not null and m.Code_Type is not null and m.Operate_Date is not null
     group by 1, 2, 3
    having sum(udf_AfterDiscount(coalesce(d.Amount, 0), m.Discount)) <> 0
     order by 1, 2, 3
    on conflict (Customer_ID, Code_Type, Month) do update
        set Amount = PartnerMonth.Amount + excluded.Amount;
    return null;
end
$$;

-- A line's amount or header changed: the old part out, the new part in.
create or replace function udf_KeepPartnerMonthDtl()
returns trigger
language plpgsql
as $$
begin
    perform udf_AddPartnerMonth(m.Customer_ID, m.Code_Type, m.Operate_Date,
                                -udf_AfterDiscount(coalesce(old.Amount, 0), m.Discount))
       from OperateMst m
      where m.OperateMst_ID = old.OperateMst_ID and not m.Is_Hung and not coalesce(m.Is_Cash, false);
    perform udf_AddPartnerMonth(m.Customer_ID, m.Code_Type, m.Operate_Date,
                                udf_AfterDiscount(coalesce(new.Amount, 0), m.Discount))
       from OperateMst m
      where m.OperateMst_ID = new.OperateMst_ID and not m.Is_Hung and not coalesce(m.Is_Cash, false);
    return null;
end
$$;

create trigger tr_OperateMst_PartnerMonth after delete on OperateMst
    for each row execute function udf_KeepPartnerMonthMst();
create trigger tr_OperateMst_PartnerMonthChange
    after update of Is_Hung, Is_Cash, Discount, Customer_ID, Operate_Date, Operate_No on OperateMst
    for each row execute function udf_KeepPartnerMonthMst();
create trigger tr_OperateDtl_PartnerMonth after insert on OperateDtl
    referencing new table as line_rows for each statement execute function udf_KeepPartnerMonthLines();
create trigger tr_OperateDtl_PartnerMonthDelete after delete on OperateDtl
    referencing old table as line_rows for each statement execute function udf_KeepPartnerMonthLines();
create trigger tr_OperateDtl_PartnerMonthChange after update of Amount, OperateMst_ID on OperateDtl
    for each row execute function udf_KeepPartnerMonthDtl();
